// The compiled form of a resolved script: after the resolver has bound every name, each statement
// and the expressions on the hot paths become node objects with their bindings, slots, constants
// and operand kinds fixed once, so that running them dispatches straight to the right step
// instead of re-reading the syntax tree. Anything cold or rare (case, try, with, host members,
// library calls...) stays with the tree walker, which a node calls for that subtree; both share
// the same helpers, so behaviour, messages and their places are the same either way.
// Thread contract: built by Script::Compile / Script::Evaluate on the script's thread; read-only
// afterwards, run by that thread only.
#pragma once

#include "reportengine/script/Script.h"
#include "reportengine/script/VarOps.h"

#include <limits>
#include <memory>
#include <vector>

namespace script {

// Integer results stay 32-bit while they fit, as BinaryOp's do.
inline platform::Variant OrdinalResult(int64_t v, bool wide) {
    if (!wide && v >= std::numeric_limits<int32_t>::min() &&
        v <= std::numeric_limits<int32_t>::max())
        return platform::Variant(int(v));
    return platform::Variant(v);
}

// + - * div mod on 64-bit integers; false on overflow, a zero divisor, and -1 (whose quotient
// can overflow), which BinaryOp handles with its messages and widening rules.
inline bool OrdinalArith(Tok op, int64_t x, int64_t y, int64_t& r) {
    switch (op) {
        case Tok::Plus:
            return !__builtin_add_overflow(x, y, &r);
        case Tok::Minus:
            return !__builtin_sub_overflow(x, y, &r);
        case Tok::Star:
            return !__builtin_mul_overflow(x, y, &r);
        case Tok::KwDiv:
        case Tok::KwMod:
            if (y == 0 || y == -1)
                return false;
            r = op == Tok::KwDiv ? x / y : x % y;
            return true;
        default:
            return false;
    }
}

// Integer operands, the common case of loops and counters, computed directly with the rules of
// BinaryOp; false leaves the rest (and every error) to BinaryOp.
inline bool OrdinalOp(Tok op, const platform::Variant& a, const platform::Variant& b,
                      platform::Variant& out) {
    if (!a.IsOrdinal() || !b.IsOrdinal())
        return false;
    const int64_t x = a.ToInt64(), y = b.ToInt64();
    switch (op) {
        case Tok::Equal:
            out = platform::Variant(x == y);
            return true;
        case Tok::NotEqual:
            out = platform::Variant(x != y);
            return true;
        case Tok::Less:
            out = platform::Variant(x < y);
            return true;
        case Tok::LessEqual:
            out = platform::Variant(x <= y);
            return true;
        case Tok::Greater:
            out = platform::Variant(x > y);
            return true;
        case Tok::GreaterEqual:
            out = platform::Variant(x >= y);
            return true;
        default:
            break;
    }
    int64_t r = 0;
    if (!OrdinalArith(op, x, y, r))
        return false;
    out = OrdinalResult(
        r, a.Type() == platform::VarType::Int64 || b.Type() == platform::VarType::Int64);
    return true;
}

// True when Coerce(value, kind) would give the value unchanged.
inline bool HoldsKind(const platform::Variant& value, TypeKind kind) {
    switch (kind) {
        case TypeKind::Variant:
            return true;
        case TypeKind::Integer:
            return value.Type() == platform::VarType::Integer;
        case TypeKind::Int64:
            return value.Type() == platform::VarType::Int64;
        case TypeKind::Double:
            return value.Type() == platform::VarType::Double;
        case TypeKind::String:
            return value.Type() == platform::VarType::String;
        case TypeKind::Boolean:
            return value.Type() == platform::VarType::Bool;
        case TypeKind::Date:
            return value.Type() == platform::VarType::Date;
        case TypeKind::Array:
            return value.IsArray();
        case TypeKind::Currency:
            break;
    }
    return false;
}

// A value computed into the caller's temporary may be moved instead of copied.
inline void PushCoerced(std::vector<platform::Variant>& list, const platform::Variant& value,
                        platform::Variant& temp, TypeKind kind) {
    if (!HoldsKind(value, kind))
        list.push_back(Coerce(value, kind));
    else if (&value == &temp)
        list.push_back(std::move(temp));
    else
        list.push_back(value);
}

// The nodes are nested here, so that they reach the interpreter's internals as its friend.
struct Code {
    using Frame = Script::Frame;
    using Flow = Script::Flow;
    using Owner = std::vector<std::unique_ptr<CodeNode>>;

    struct E : CodeNode {
        Expr* Src = nullptr;
        bool Pure = false;  // evaluating it changes no variable
        virtual platform::Variant Eval(Script& s, Frame& f) = 0;
        // Variables and literals by reference, anything else computed into temp; valid until
        // the next evaluation.
        virtual const platform::Variant& Ref(Script& s, Frame& f, platform::Variant& temp) {
            temp = Eval(s, f);
            return temp;
        }
        virtual bool Cond(Script& s, Frame& f) {
            platform::Variant temp;
            return VarTruth(Ref(s, f, temp));
        }
        // Integer arithmetic without boxing, for pure nodes only: false when a value is no
        // ordinal or a step needs BinaryOp's handling (overflow, division by zero...); the
        // caller then evaluates again the general way, which a pure node allows. wide: the
        // result is Int64 by the operands' types or its size.
        virtual bool Int(Script&, Frame&, int64_t&, bool&) { return false; }
    };

    struct S : CodeNode {
        Stmt* Src = nullptr;
        // One statement as the tree walker's Exec runs it: counted, and a platform error raised
        // inside is given the statement's place.
        Flow Run(Script& s, Frame& f) {
            s.Tick(*Src);
            try {
                return Do(s, f);
            } catch (const EScriptError&) {
                throw;
            } catch (const platform::Exception& e) {
                s.Fail(Src->At, e.Message());
            }
        }
        virtual Flow Do(Script& s, Frame& f) = 0;
    };

    // The node kinds (Compiled.cpp).
    struct Operand;
    struct LibCall;
    template <Tok Op>
    struct IfVarConst;
    template <Tok Op, bool RightLiteral>
    struct IntStep;
    struct Generic;
    struct Literal;
    struct Local;
    struct Outer;
    struct Global;
    struct Unary;
    struct Binary;
    struct Call;
    struct GenericStmt;
    struct Empty;
    struct Block;
    struct AssignVar;
    struct AssignHostMember;
    struct AssignOther;
    struct CallStmt;
    struct If;
    struct While;
    struct Repeat;
    struct For;
    struct Exit;
    struct Jump;

    // Compiles the main block and the bodies of every routine; the statements point at their
    // nodes (Stmt::Code), which owner keeps.
    static void CompileProgram(Script& s, Program& program, Owner& owner);
    static E* CompileExpr(Script& s, Expr& e, Owner& owner);
    static S* CompileStmt(Script& s, Stmt& st, Owner& owner);
};

}  // namespace script
