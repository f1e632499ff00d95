// Compiles the resolved tree into nodes (see Compiled.h). Each node does what the tree walker
// does for its kind, in the same order, with the same conversions and the same errors; it only
// decides once what the walker decides on every visit (where a name lives, which operands are
// plain, whether a call can take its arguments directly).
#include "reportengine/script/Compiled.h"

#include "reportengine/script/HostSite.h"
#include "reportengine/script/SlotStack.h"

namespace script {

using platform::Variant;
using platform::VarType;

namespace {

// Creates a node of type T, hands its ownership to the owner list and returns a plain pointer. All
// links between nodes are such plain pointers, so they stay valid only while the owner list lives
// and is not cleared.
template <typename T, typename... A>
T* Make(Code::Owner& owner, A&&... args) {
    auto node = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = node.get();
    owner.push_back(std::move(node));
    return raw;
}

}  // namespace

// ---- expressions ----

struct Code::Generic : Code::E {
    Variant Eval(Script& s, Frame& f) override;
    const Variant& Ref(Script& s, Frame& f, Variant& temp) override;
};

namespace {
// Reads an ordinal as a 64-bit integer and notes whether it was an Int64 (wide). A non-ordinal
// returns false and leaves both outputs untouched, which sends callers to the general Variant
// path. Example: an Integer 5 gives value 5 and wide false.
inline bool OrdinalOf(const Variant& v, int64_t& value, bool& wide) {
    if (!v.IsOrdinal())
        return false;
    value = v.ToInt64();
    wide = v.Type() == VarType::Int64;
    return true;
}
}  // namespace

// Ref hands out a reference to the value stored in the tree itself, so reading a literal copies
// nothing; the tree must outlive the compiled nodes.
struct Code::Literal : Code::E {
    Variant Eval(Script&, Frame&) override { return Src->Value; }
    const Variant& Ref(Script&, Frame&, Variant&) override { return Src->Value; }
    bool Int(Script&, Frame&, int64_t& v, bool& wide) override {
        return OrdinalOf(Src->Value, v, wide);
    }
};

// A variable of the running frame, of an enclosing routine's frame, or a global.
struct Code::Local : Code::E {
    // The cell number in the running frame's pointer table. Only depth-0 locals get this node, so
    // no frame walk is needed, and Ref returns the cell itself, so a reader sees later writes to
    // it.
    size_t Index = 0;
    Variant Eval(Script&, Frame& f) override { return *f.Ref[Index]; }
    const Variant& Ref(Script&, Frame& f, Variant&) override { return *f.Ref[Index]; }
    bool Int(Script&, Frame& f, int64_t& v, bool& wide) override {
        return OrdinalOf(*f.Ref[Index], v, wide);
    }
};
// A local of an enclosing routine: each read asks the script to find the frame from Bound. The
// node is compiled once, but the enclosing frame differs from call to call, so no cell is cached.
struct Code::Outer : Code::E {
    Variant Eval(Script& s, Frame& f) override;
    const Variant& Ref(Script& s, Frame& f, Variant&) override;
    bool Int(Script& s, Frame& f, int64_t& v, bool& wide) override {
        // Reads the variable in place through Ref; Ref never writes temp here, so the local temp
        // only satisfies the signature.
        Variant temp;
        return OrdinalOf(Ref(s, f, temp), v, wide);
    }
};
// Reads the globals frame's pointer table at Index, which is the same cell whatever the running
// frame.
struct Code::Global : Code::E {
    size_t Index = 0;
    Variant Eval(Script& s, Frame&) override;
    const Variant& Ref(Script& s, Frame&, Variant&) override;
    bool Int(Script& s, Frame& f, int64_t& v, bool& wide) override {
        Variant temp;
        return OrdinalOf(Ref(s, f, temp), v, wide);
    }
};

// An operand read without a virtual call when it is a literal or a variable of the running frame.
struct Code::Operand {
    // Node: a variable read through the node; Computed: a value the node computes.
    enum Kind : unsigned char { Lit, Var, Node, Computed } K = Node;
    // Index is the frame cell for Var and Value the tree's literal for Lit. N is the compiled
    // node; it is kept for every kind so the general paths can still evaluate it.
    size_t Index = 0;
    const Variant* Value = nullptr;
    E* N = nullptr;

    // Classifies the operand once, at compile time. Literals and depth-0 locals are read directly.
    // Outer and Global nodes stay Node and are read by reference through the node's Ref.
    // Everything else becomes Computed and is evaluated into a temporary. The node must already
    // have Src set, which CompileExpr does before returning it.
    void Set(E* node) {
        N = node;
        if (node->Src->Kind == ExprKind::Literal) {
            K = Lit;
            Value = &node->Src->Value;
        } else if (auto* local = dynamic_cast<Code::Local*>(node)) {
            K = Var;
            Index = local->Index;
        } else if (!dynamic_cast<Code::Outer*>(node) && !dynamic_cast<Code::Global*>(node)) {
            K = Computed;
        }
    }
    // The returned reference points into the tree, a frame cell, the caller's temp, or wherever
    // the node's Ref points. It is valid only while temp lives, and only until that variable is
    // next written.
    const Variant& Get(Script& s, Frame& f, Variant& temp) const {
        if (K == Lit)
            return *Value;
        if (K == Var)
            return *f.Ref[Index];
        if (K == Computed) {
            temp = N->Eval(s, f);
            return temp;
        }
        return N->Ref(s, f, temp);
    }
    // Lit and Var are handled here without a virtual call. Node and Computed defer to the node's
    // own Int, so a compiled integer expression keeps its fast path when it is an operand.
    bool Int(Script& s, Frame& f, int64_t& v, bool& wide) const {
        if (K == Lit)
            return OrdinalOf(*Value, v, wide);
        if (K == Var)
            return OrdinalOf(*f.Ref[Index], v, wide);
        return N->Int(s, f, v, wide);
    }
};

struct Code::Unary : Code::E {
    Operand Arg;
    Variant Eval(Script& s, Frame& f) override {
        Variant temp;
        // The operator gets the operand in place when it is a literal or variable, or its computed
        // value in temp.
        return UnaryOp(Src->Op, Arg.Get(s, f, temp));
    }
};

// Every binary operator but "in" and "is".
struct Code::Binary : Code::E {
    Operand L, R;
    // Set from the right node's Pure at compile time; when true, Eval and Cond may read the left
    // side by reference.
    bool RightPure = false;
    bool Logic = false;    // and/or: a Boolean left side may decide alone
    bool Compare = false;  // = <> < <= > >=
    // Constant and ConstantWide are set only by MakeIntStep, when the right side is an ordinal
    // literal.
    int64_t Constant = 0;  // an integer literal on the right, for the step nodes
    bool ConstantWide = false;

    // Plain integer arithmetic, tried only for pure nodes that are neither comparisons nor logic,
    // and only when both operands give ordinals; it returns false when OrdinalArith declines. The
    // result is wide when either operand was Int64 or the result leaves the 32-bit range:
    // 2147483647 + 1 with two Integers gives 2147483648, wide true, so it becomes an Int64.
    bool Int(Script& s, Frame& f, int64_t& v, bool& wide) override {
        int64_t x, y;
        bool wx, wy;
        if (!Pure || Compare || Logic || !L.Int(s, f, x, wx) || !R.Int(s, f, y, wy) ||
            !OrdinalArith(Src->Op, x, y, v))
            return false;
        wide = wx || wy || v < std::numeric_limits<int32_t>::min() ||
               v > std::numeric_limits<int32_t>::max();
        return true;
    }

    Variant Eval(Script& s, Frame& f) override {
        // Integer arithmetic is tried first. When Int declines, the operands are read again below
        // as Variants; reading them twice does no harm, because pure operands change nothing.
        if (Pure && !Compare && !Logic) {
            int64_t v;
            bool wide;
            if (Int(s, f, v, wide))
                return OrdinalResult(v, wide);
        }
        // Otherwise the left value is copied into lt first, so a call on the right that writes the
        // left variable cannot alter the operand already read. In x + F(), where F sets x, the old
        // x is used.
        Variant lt;
        // The left side is read in place only when the right side cannot change it.
        const Variant& a =
            RightPure || L.K == Operand::Lit ? L.Get(s, f, lt) : (lt = L.N->Eval(s, f));
        // Short-circuits only when the left side is a Boolean: False and ..., or True or ...,
        // returns without evaluating the right side. Any other left side, such as an integer,
        // evaluates the right side too.
        if (Logic && a.Type() == VarType::Bool) {
            if (Src->Op == Tok::KwAnd && !a.ToBool())
                return Variant(false);
            if (Src->Op == Tok::KwOr && a.ToBool())
                return Variant(true);
        }
        Variant rt;
        const Variant& b = R.Get(s, f, rt);
        Variant result;
        // OrdinalOp is tried before the general BinaryOp; when it declines, BinaryOp computes the
        // result from the same operands.
        if (OrdinalOp(Src->Op, a, b, result))
            return result;
        return BinaryOp(Src->Op, a, b);
    }

    // Used where only truth is needed (if, while, until). A comparison of two ordinals gives a
    // bool directly, with no Variant result built; any other node takes its value's truth through
    // VarTruth.
    bool Cond(Script& s, Frame& f) override {
        if (!Compare)
            return VarTruth(Eval(s, f));
        if (Pure) {
            int64_t x, y;
            bool wide;
            // Both calls write the same wide flag, and it goes unused: ordinals compare by value
            // whatever their width, so Integer 3 = Int64 3 holds.
            if (L.Int(s, f, x, wide) && R.Int(s, f, y, wide))
                return CompareOrdinals(Src->Op, x, y);
        }
        Variant lt;
        const Variant& a =
            RightPure || L.K == Operand::Lit ? L.Get(s, f, lt) : (lt = L.N->Eval(s, f));
        Variant rt;
        const Variant& b = R.Get(s, f, rt);
        if (a.IsOrdinal() && b.IsOrdinal())
            return CompareOrdinals(Src->Op, a.ToInt64(), b.ToInt64());
        return VarTruth(BinaryOp(Src->Op, a, b));
    }
};

// x op y for + - * div mod where x is a variable of the running frame and y a variable of it or an
// integer literal, the step of most loops and counters: no operand kinds to ask, no operator to
// look up.
template <Tok Op, bool RightLiteral>
struct Code::IntStep : Code::Binary {
    // Only Int is overridden. Binary's Eval and Cond reach it through the virtual Int, because
    // such a node is pure and neither a comparison nor a logic operator. The operands come
    // straight from L.Index and R.Index (or Constant), which Operand::Set fills for depth-0
    // locals. Any false return sends Binary down its general path.
    bool Int(Script&, Frame& f, int64_t& v, bool& wide) override {
        const Variant& a = *f.Ref[L.Index];
        if (!a.IsOrdinal())
            return false;
        int64_t y;
        bool wy;
        if constexpr (RightLiteral) {
            y = Constant;
            wy = ConstantWide;
        } else {
            const Variant& b = *f.Ref[R.Index];
            if (!b.IsOrdinal())
                return false;
            y = b.ToInt64();
            wy = b.Type() == VarType::Int64;
        }
        const int64_t x = a.ToInt64();
        bool ok;
        // When the 64-bit operation overflows, the result is false, so the general path handles it
        // instead of the value wrapping around.
        if constexpr (Op == Tok::Plus)
            ok = !__builtin_add_overflow(x, y, &v);
        else if constexpr (Op == Tok::Minus)
            ok = !__builtin_sub_overflow(x, y, &v);
        else if constexpr (Op == Tok::Star)
            ok = !__builtin_mul_overflow(x, y, &v);
        else {
            // A divisor of 0 or -1 goes the general way: division by zero is undefined in C++, and
            // INT64_MIN divided by -1 overflows. C++ truncates toward zero, so 7 div 2 = 3 and 7
            // mod 2 = 1, while -7 div 2 = -3 and -7 mod 2 = -1.
            if (y == 0 || y == -1)
                return false;
            v = Op == Tok::KwDiv ? x / y : x % y;
            ok = true;
        }
        if (!ok)
            return false;
        // The same width rule as Binary::Int: an Int64 operand, or a result outside the 32-bit
        // range, makes the result wide.
        wide = wy || a.Type() == VarType::Int64 || v < std::numeric_limits<int32_t>::min() ||
               v > std::numeric_limits<int32_t>::max();
        return true;
    }
};

namespace {

// Picks the template instance for the right side's kind once, at compile time, so the running node
// tests no flags.
template <Tok Op>
Code::Binary* MakeStep(Code::Owner& owner, bool rightLiteral) {
    if (rightLiteral)
        return Make<Code::IntStep<Op, true>>(owner);
    return Make<Code::IntStep<Op, false>>(owner);
}

// A step node for an integer operator over a frame variable and a variable or literal, else null.
Code::Binary* MakeIntStep(Code::Owner& owner, Expr& e) {
    // Only depth-0 locals qualify, because IntStep reads the running frame's cells directly. The
    // node comes back without operands: CompileExpr then sets L and R, and that fills the L.Index
    // and R.Index the step reads. Example: i + 1, with i a local, gives IntStep<Plus, true> with
    // Constant 1.
    const Expr& l = *e.Left;
    const Expr& r = *e.Right;
    if (l.Kind != ExprKind::Name || l.Bound.Kind != BindKind::Local || l.Bound.Depth != 0)
        return nullptr;
    const bool literal = r.Kind == ExprKind::Literal;
    if (literal ? !r.Value.IsOrdinal()
                : r.Kind != ExprKind::Name || r.Bound.Kind != BindKind::Local || r.Bound.Depth != 0)
        return nullptr;
    Code::Binary* node;
    switch (e.Op) {
        case Tok::Plus:
            node = MakeStep<Tok::Plus>(owner, literal);
            break;
        case Tok::Minus:
            node = MakeStep<Tok::Minus>(owner, literal);
            break;
        case Tok::Star:
            node = MakeStep<Tok::Star>(owner, literal);
            break;
        case Tok::KwDiv:
            node = MakeStep<Tok::KwDiv>(owner, literal);
            break;
        case Tok::KwMod:
            node = MakeStep<Tok::KwMod>(owner, literal);
            break;
        default:
            return nullptr;
    }
    // The literal's value is stored once here, so each run skips reading the Variant.
    if (literal) {
        node->Constant = r.Value.ToInt64();
        node->ConstantWide = r.Value.Type() == VarType::Int64;
    }
    return node;
}

}  // namespace

// A library function without var parameters: arguments straight into the reused argument list.
struct Code::LibCall : Code::E {
    int Index = 0;
    std::vector<Operand> Args;
    Variant Eval(Script& s, Frame& f) override {
        const LibraryFunction& lf = s.FLibrary->Function(Index);
        // Argument lists are kept per nesting depth. A library call inside an argument of another
        // call takes the next list, and a list is cleared rather than freed when its call ends, so
        // later calls reuse its capacity.
        if (s.FArgDepth == s.FArgLists.size())
            s.FArgLists.emplace_back();
        std::vector<Variant>& args = s.FArgLists[s.FArgDepth++];
        // Done clears the list and lowers the depth on every way out, exceptions included, so a
        // failing function does not leave the depth raised.
        struct Done {
            std::vector<Variant>& Args;
            size_t& Depth;
            ~Done() {
                Args.clear();
                --Depth;
            }
        } done{args, s.FArgDepth};
        const auto& params = lf.Heading->Params;
        // Given arguments are converted to their parameter types. A missing argument takes its
        // default, evaluated in the globals frame on each call. The first missing parameter with
        // no default ends the list, and the function receives fewer arguments. CompileExpr admits
        // only calls with no more arguments than parameters, so i never runs past Args.
        for (size_t i = 0; i < params.size(); ++i) {
            if (i < Args.size()) {
                Variant temp;
                PushCoerced(args, Args[i].Get(s, f, temp), temp, lf.ParamTypes[i]);
            } else if (params[i].Default) {
                args.push_back(Coerce(s.Eval(*params[i].Default, *s.FGlobals), lf.ParamTypes[i]));
            } else {
                break;
            }
        }
        Variant result = lf.Serve(s, lf.Name, args);
        // A procedure yields an unassigned Variant whatever Serve returned. A function's result is
        // converted only when it does not already hold the declared kind.
        if (!lf.Heading->IsFunction)
            return Variant();
        if (HoldsKind(result, lf.ResultType))
            return result;
        return Coerce(result, lf.ResultType);
    }
};

// A call of a script routine whose parameters all take values: the arguments go straight into
// the new frame's cells.
struct Code::Call : Code::E {
    // Frames of up to this many slots live on the machine stack in Eval; larger ones take cells
    // from the script's slot stack.
    static constexpr size_t SmallFrame = 8;
    Routine* R = nullptr;
    std::vector<Operand> Args;
    bool Prologue = false;  // constants or initialised variables to set up first
    Variant Eval(Script& s, Frame& f) override;
    // Runs the call in the given cells: parameters from the arguments, then the body.
    [[gnu::always_inline]] inline Variant Enter(Script& s, Frame& caller, Variant* cells,
                                                Variant** refs);
};

Variant Code::Generic::Eval(Script& s, Frame& f) {
    return s.Eval(*Src, f);
}
const Variant& Code::Generic::Ref(Script& s, Frame& f, Variant& temp) {
    return s.EvalRef(*Src, f, temp);
}
Variant Code::Outer::Eval(Script& s, Frame& f) {
    return *s.Slot(Src->Bound, f);
}
const Variant& Code::Outer::Ref(Script& s, Frame& f, Variant&) {
    return *s.Slot(Src->Bound, f);
}
Variant Code::Global::Eval(Script& s, Frame&) {
    return *s.FGlobals->Ref[Index];
}
const Variant& Code::Global::Ref(Script& s, Frame&, Variant&) {
    return *s.FGlobals->Ref[Index];
}

namespace {

// Stores a pure integer expression into cell when it fits the type (Integer, Int64 or Variant);
// false leaves the assignment to the general path.
bool StoreInt(Script& s, Code::Frame& f, Code::E& value, TypeKind type, Variant& cell) {
    if (type != TypeKind::Integer && type != TypeKind::Int64 && type != TypeKind::Variant)
        return false;
    int64_t r;
    bool wide;
    if (!value.Int(s, f, r, wide))
        return false;
    if (!FitsOrdinalVariable(type, r, wide))
        return false;
    cell.SetOrdinal(wide ? VarType::Int64 : VarType::Integer, r);
    return true;
}

}  // namespace

inline Variant Code::Call::Enter(Script& s, Frame& caller, Variant* cells, Variant** refs) {
    Routine& r = *R;
    Frame frame;
    frame.Store = cells;
    frame.Ref = refs;
    // The new frame's Parent is found by walking out from the caller until a frame whose Level is
    // r.Level - 1 or less. A Level 2 routine called from a Level 3 frame ends at the Level 1 frame
    // that encloses it, and that is where its Depth 1 names are found.
    Frame* parent = &caller;
    while (parent->Level > r.Level - 1)
        parent = parent->Parent;
    frame.Parent = parent;
    frame.Level = r.Level;
    // Arguments are evaluated in the caller's frame, in order, into slot i, since parameters come
    // first in a frame. A pure integer argument is stored without building a Variant when it fits
    // the slot type; otherwise AssignSlot converts it and is told whether the value sits in temp.
    for (size_t i = 0; i < Args.size(); ++i) {
        if (Args[i].K >= Operand::Node && Args[i].N->Pure &&
            StoreInt(s, caller, *Args[i].N, r.SlotTypes[i], frame.Store[i]))
            continue;
        Variant temp;
        const Variant& v = Args[i].Get(s, caller, temp);
        s.AssignSlot(frame.Store[i], r.SlotTypes[i], v, &v == &temp ? &temp : nullptr);
    }
    // EnterCall counts the call only once the arguments are in place. Leave undoes the count on
    // return or exception, and never takes it below zero.
    s.EnterCall(Src->At);
    struct Leave {
        int& Depth;
        ~Leave() {
            if (Depth > 0)
                --Depth;
        }
    } leave{s.FDepth};
    // Constants come first, then initialised variables, in declaration order. Each is evaluated in
    // the new frame, where the parameters and earlier slots are already set, and converted to its
    // slot type.
    if (Prologue) {
        for (ConstDecl& c : r.Consts)
            *frame.Ref[size_t(c.Slot)] =
                Coerce(s.Eval(*c.Value, frame), r.SlotTypes[size_t(c.Slot)]);
        for (VarDecl& v : r.Vars)
            if (v.Init)
                *frame.Ref[size_t(v.Slot)] =
                    Coerce(s.Eval(*v.Init, frame), r.SlotTypes[size_t(v.Slot)]);
    }
    // Runs the body's compiled statement; CompileProgram set Code for every routine body
    // beforehand. The result slot is moved out because the frame's cells are released when the
    // call returns.
    static_cast<S*>(r.Body->Code)->Run(s, frame);
    return r.ResultSlot >= 0 ? std::move(frame.Store[size_t(r.ResultSlot)]) : Variant();
}

Variant Code::Call::Eval(Script& s, Frame& caller) {
    Routine& r = *R;
    const size_t size = size_t(r.FrameSize);
    // A large frame takes a run of cells from the slot stack, and Cells hands it back on any exit.
    // Non-parameter cells start from SlotDefaults, so each call, recursive ones included, begins
    // with fresh locals and a fresh result.
    if (size > SmallFrame) {
        struct Cells {
            SlotStack& Stack;
            SlotStack::Run Run;
            ~Cells() { Stack.Release(Run); }
        } cells{*s.FSlots, s.FSlots->Take(size)};
        // Parameters are filled by Enter; the cells hold plain values, which it may overwrite.
        for (size_t i = Args.size(); i < size; ++i)
            cells.Run.Cells[i] = r.SlotDefaults[i];
        return Enter(s, caller, cells.Run.Cells, cells.Run.Refs);
    }
    // A small frame lives on the machine stack: it never moves while the call runs, which is
    // all that var parameters of deeper calls pointing into it need.
    alignas(Variant) unsigned char storage[SmallFrame * sizeof(Variant)];
    Variant* cells = reinterpret_cast<Variant*>(storage);
    Variant* refs[SmallFrame];
    // Parameter cells start empty and the others from their defaults. The storage is raw bytes, so
    // every cell is built with placement new, and Destroy runs each destructor by hand when the
    // call returns or throws.
    for (size_t i = 0; i < Args.size(); ++i)
        new (&cells[i]) Variant();
    for (size_t i = Args.size(); i < size; ++i)
        new (&cells[i]) Variant(r.SlotDefaults[i]);
    struct Destroy {
        Variant* Cells;
        size_t Size;
        ~Destroy() {
            for (size_t i = 0; i < Size; ++i)
                Cells[i].~Variant();
        }
    } destroy{cells, size};
    // refs points each slot at its own cell; Local nodes and Operand reads go through this table.
    for (size_t i = 0; i < size; ++i)
        refs[i] = &cells[i];
    return Enter(s, caller, cells, refs);
}

namespace {

// The names an assignment can store to through a slot: locals at any depth, and globals.
bool IsVariable(const Binding& b) {
    return b.Kind == BindKind::Local || b.Kind == BindKind::Global;
}

}  // namespace

// ---- statements ----

struct Code::GenericStmt : Code::S {
    Flow Do(Script& s, Frame& f) override { return s.ExecInner(*Src, f); }
};

struct Code::Empty : Code::S {
    Flow Do(Script&, Frame&) override { return Flow::Normal; }
};

struct Code::Block : Code::S {
    std::vector<S*> Body;
    // Runs the statements in order and stops at the first that does not end normally, passing
    // Break, Continue or Exit up to the enclosing loop or call.
    Flow Do(Script& s, Frame& f) override {
        for (S* st : Body) {
            Flow flow = st->Run(s, f);
            if (flow != Flow::Normal)
                return flow;
        }
        return Flow::Normal;
    }
};

// v := x for a variable v; s := s + ... first tries the in-place append.
struct Code::AssignVar : Code::S {
    E* Value = nullptr;
    Operand Read;  // the same, as an operand
    bool Append = false;
    bool IntValue = false;  // integer arithmetic into an Integer, Int64 or Variant variable
    Flow Do(Script& s, Frame& f) override {
        const Binding& b = Src->Target->Bound;
        // Finds the target's cell: a direct index for a depth-0 local, and the script's look-up
        // for outer locals and globals. It is called only once the value is ready to store.
        auto slot = [&]() {
            return b.Kind == BindKind::Local && b.Depth == 0 ? f.Ref[size_t(b.Index)]
                                                             : s.Slot(b, f);
        };
        if (IntValue && Value->Pure) {
            // Computed first, stored only when it fits: a failed try has changed nothing.
            int64_t r;
            bool wide;
            if (Value->Int(s, f, r, wide) &&
                (b.Type != TypeKind::Integer || (r >= std::numeric_limits<int32_t>::min() &&
                                                 r <= std::numeric_limits<int32_t>::max()))) {
                // An Int64 target always stores an Int64, a Variant target stores an Int64 only
                // for a wide result, and an Integer target stores an Integer. A Variant receiving
                // 3000000000 gets an Int64; an Integer target with that value goes the general way
                // below.
                const bool w = b.Type == TypeKind::Int64 || (b.Type == TypeKind::Variant && wide);
                slot()->SetOrdinal(w ? VarType::Int64 : VarType::Integer, r);
                return Flow::Normal;
            }
        }
        // For s := s + ..., the script first tries to append to the string where it lies; if that
        // declines, the ordinary assignment below runs.
        if (Append && s.AppendInPlace(*Src, f))
            return Flow::Normal;
        Variant temp;
        // Read gives the value by reference when it is a literal or variable, and copied into temp
        // otherwise; AssignSlot then converts it to the declared type.
        const Variant& v = Read.Get(s, f, temp);
        s.AssignSlot(*slot(), b.Type, v, &v == &temp ? &temp : nullptr);
        return Flow::Normal;
    }
};

// Object.Property := x for a named host object, without making an object value of it first.
struct Code::AssignHostMember : Code::S {
    E* Value = nullptr;
    size_t Host = 0;
    Flow Do(Script& s, Frame& f) override {
        // The value is computed before the host object is looked up, and the member is written
        // through the target's cached look-up site.
        const Variant v = Value->Eval(s, f);
        Expr& target = *Src->Target;
        if (QObject* object = s.FHostSlots[Host].Object.data())
            s.WriteMember(object, target.Name, s.SiteOf(target), v, nullptr, target.At);
        else
            s.AssignMember(target, v, f);  // gone or renamed: the walker finds it or says why
        return Flow::Normal;
    }
};

// Indexed items, members of other objects and every other target: the walker's Assign stores the
// compiled value.
struct Code::AssignOther : Code::S {
    E* Value = nullptr;
    Flow Do(Script& s, Frame& f) override {
        s.Assign(*Src->Target, Value->Eval(s, f), f);
        return Flow::Normal;
    }
};

struct Code::CallStmt : Code::S {
    E* Value = nullptr;
    Flow Do(Script& s, Frame& f) override {
        // The value the call returns, if any, is dropped.
        Value->Eval(s, f);
        return Flow::Normal;
    }
};

struct Code::If : Code::S {
    E* Cond = nullptr;
    S* Then = nullptr;
    S* Else = nullptr;
    Flow Do(Script& s, Frame& f) override {
        // Calling Cond lets a comparison answer without building a Variant.
        if (Cond->Cond(s, f))
            return Then->Run(s, f);
        return Else ? Else->Run(s, f) : Flow::Normal;
    }
};

// if v op k then ... for a frame variable v and an integer literal k (a recursion's base case, a
// loop's test): compared in place; a v holding no ordinal goes the general way.
template <Tok Op>
struct Code::IfVarConst : Code::If {
    // Index is the variable's cell in the running frame and Constant the literal. Cond is still
    // compiled, and is used when the variable holds no ordinal.
    size_t Index = 0;
    int64_t Constant = 0;
    Flow Do(Script& s, Frame& f) override {
        const Variant& v = *f.Ref[Index];
        bool yes;
        if (v.IsOrdinal()) {
            // Compared as 64-bit integers, so Integer and Int64 variables compare alike: with n =
            // 1, if n <= 1 takes Then.
            const int64_t x = v.ToInt64();
            if constexpr (Op == Tok::Equal)
                yes = x == Constant;
            else if constexpr (Op == Tok::NotEqual)
                yes = x != Constant;
            else if constexpr (Op == Tok::Less)
                yes = x < Constant;
            else if constexpr (Op == Tok::LessEqual)
                yes = x <= Constant;
            else if constexpr (Op == Tok::Greater)
                yes = x > Constant;
            else
                yes = x >= Constant;
        } else {
            yes = Cond->Cond(s, f);
        }
        if (yes)
            return Then->Run(s, f);
        return Else ? Else->Run(s, f) : Flow::Normal;
    }
};

struct Code::While : Code::S {
    E* Cond = nullptr;
    S* Body = nullptr;
    // Continue from the body goes on to the next test, Break ends the loop normally, and Exit is
    // passed up to end the routine.
    Flow Do(Script& s, Frame& f) override {
        while (Cond->Cond(s, f)) {
            Flow flow = Body->Run(s, f);
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Exit)
                return flow;
        }
        return Flow::Normal;
    }
};

struct Code::Repeat : Code::S {
    E* Cond = nullptr;
    std::vector<S*> Body;
    // The body is a list run directly, not a Block. Continue stops the current pass and goes on to
    // the until test, Break leaves the loop, and Exit is passed up. The loop ends when the
    // condition turns true.
    Flow Do(Script& s, Frame& f) override {
        for (;;) {
            if (Body.empty())
                s.Tick(*Src);  // "repeat until False" runs no statement that would count
            Flow flow = Flow::Normal;
            for (S* st : Body) {
                flow = st->Run(s, f);
                if (flow != Flow::Normal)
                    break;
            }
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Exit)
                return flow;
            if (Cond->Cond(s, f))
                break;
        }
        return Flow::Normal;
    }
};

// The counter runs as a plain integer; the variable gets its value at each turn.
struct Code::For : Code::S {
    E* From = nullptr;
    E* To = nullptr;
    S* Body = nullptr;
    // Both bounds are evaluated once, before the first turn, and read as 64-bit integers. An empty
    // range (from > to going up, from < to with downto) returns at once without touching the
    // variable. The variable's cell is looked up once for the whole loop.
    Flow Do(Script& s, Frame& f) override {
        const int64_t from = From->Eval(s, f).ToInt64();
        const int64_t to = To->Eval(s, f).ToInt64();
        const Binding& b = Src->Target->Bound;
        Variant* var = s.Slot(b, f);
        const TypeKind type = b.Type == TypeKind::Variant ? TypeKind::Integer : b.Type;
        const bool down = Src->Downto;
        if (down ? from < to : from > to)
            return Flow::Normal;
        // The loop ends on reaching to, before stepping, so i never steps past the bound; for 1 to
        // 3 the variable ends at 3. Writing the variable in the body does not change the number of
        // turns. A Variant variable counts as Integer; an Integer value outside the 32-bit range,
        // or a variable of another type, is converted by Coerce.
        for (int64_t i = from;; down ? --i : ++i) {
            if (type == TypeKind::Integer && i >= std::numeric_limits<int32_t>::min() &&
                i <= std::numeric_limits<int32_t>::max())
                var->SetOrdinal(VarType::Integer, i);
            else if (type == TypeKind::Int64)
                var->SetOrdinal(VarType::Int64, i);
            else
                *var = Coerce(Variant(int64_t(i)), type);
            Flow flow = Body->Run(s, f);
            // Continue falls through to the next turn. Break, or the last value, ends the loop
            // normally, and Exit is passed up.
            if (flow == Flow::Exit)
                return flow;
            if (flow == Flow::Break || i == to)
                break;
        }
        return Flow::Normal;
    }
};

struct Code::Exit : Code::S {
    E* Value = nullptr;
    Flow Do(Script& s, Frame& f) override {
        // The value is stored into the function's Result through the walker's Assign before the
        // Exit flow leaves the routine.
        if (Value)
            s.Assign(*Src->Target, Value->Eval(s, f), f);
        return Flow::Exit;
    }
};

struct Code::Jump : Code::S {
    // Set by CompileStmt to Break or Continue; the enclosing loop node acts on it.
    Flow Result = Flow::Break;
    Flow Do(Script&, Frame&) override { return Result; }
};

namespace {

template <Tok Op>
Code::If* MakeIf(Code::Owner& owner, const Expr& cond) {
    // The condition's shape was checked by MakeIfVarConst; CompileStmt then fills Cond, Then and
    // Else.
    auto* node = Make<Code::IfVarConst<Op>>(owner);
    node->Index = size_t(cond.Left->Bound.Index);
    node->Constant = cond.Right->Value.ToInt64();
    return node;
}

// Matches v op k, where v is a depth-0 local, k an ordinal literal and op a comparison; any other
// condition gets a plain If. Example: if n <= 1 gives IfVarConst<LessEqual> with n's slot and
// Constant 1.
Code::If* MakeIfVarConst(Code::Owner& owner, const Expr& cond) {
    if (cond.Kind != ExprKind::Binary || cond.Left->Kind != ExprKind::Name ||
        cond.Left->Bound.Kind != BindKind::Local || cond.Left->Bound.Depth != 0 ||
        cond.Right->Kind != ExprKind::Literal || !cond.Right->Value.IsOrdinal())
        return nullptr;
    switch (cond.Op) {
        case Tok::Equal:
            return MakeIf<Tok::Equal>(owner, cond);
        case Tok::NotEqual:
            return MakeIf<Tok::NotEqual>(owner, cond);
        case Tok::Less:
            return MakeIf<Tok::Less>(owner, cond);
        case Tok::LessEqual:
            return MakeIf<Tok::LessEqual>(owner, cond);
        case Tok::Greater:
            return MakeIf<Tok::Greater>(owner, cond);
        case Tok::GreaterEqual:
            return MakeIf<Tok::GreaterEqual>(owner, cond);
        default:
            return nullptr;
    }
}

// True when a call must set up constants or initialised variables before the body runs; without
// it, Call skips those loops.
bool HasPrologue(const Routine& r) {
    if (!r.Consts.empty())
        return true;
    for (const VarDecl& v : r.Vars)
        if (v.Init)
            return true;
    return false;
}

// Walks down the left side of a chain of + to its first operand. That operand must be the target
// variable itself (same kind, index and depth), of String or Variant type. Example: s := s + 'a' +
// 'b' is (s + 'a') + 'b', whose leftmost operand is s.
bool AppendShape(Stmt& st) {
    Expr* head = st.Value.get();
    if (head->Kind != ExprKind::Binary || head->Op != Tok::Plus)
        return false;
    while (head->Kind == ExprKind::Binary && head->Op == Tok::Plus)
        head = head->Left.get();
    const Binding& t = st.Target->Bound;
    return head->Kind == ExprKind::Name && head->Bound.Kind == t.Kind &&
           head->Bound.Index == t.Index && head->Bound.Depth == t.Depth &&
           (t.Type == TypeKind::String || t.Type == TypeKind::Variant);
}

}  // namespace

// Every expression gets a node. Shapes with no dedicated node get a Generic one that hands the
// tree to the walker, and their subexpressions are left uncompiled. Src is set on every node
// before it is returned, which Operand::Set relies on.
Code::E* Code::CompileExpr(Script& s, Expr& e, Owner& owner) {
    E* node = nullptr;
    switch (e.Kind) {
        case ExprKind::Literal:
            node = Make<Code::Literal>(owner);
            node->Pure = true;
            break;
        case ExprKind::Name:
            // Variables become pure reads. A routine name with no parameters is a call without
            // parentheses and becomes a Call with no arguments. Every other name stays Generic.
            if (e.Bound.Kind == BindKind::Local && e.Bound.Depth == 0) {
                auto* local = Make<Code::Local>(owner);
                local->Index = size_t(e.Bound.Index);
                node = local;
            } else if (e.Bound.Kind == BindKind::Local) {
                node = Make<Code::Outer>(owner);
            } else if (e.Bound.Kind == BindKind::Global) {
                auto* global = Make<Code::Global>(owner);
                global->Index = size_t(e.Bound.Index);
                node = global;
            }
            if (node) {
                node->Pure = true;
                break;
            }
            if (e.Bound.Kind == BindKind::Routine) {
                Routine& r = *s.FRoutines[size_t(e.Bound.Index)];
                if (r.Params.empty()) {
                    auto* call = Make<Code::Call>(owner);
                    call->R = &r;
                    call->Prologue = HasPrologue(r);
                    node = call;
                }
            }
            break;
        case ExprKind::Unary: {
            auto* unary = Make<Code::Unary>(owner);
            E* arg = CompileExpr(s, *e.Left, owner);
            unary->Arg.Set(arg);
            unary->Pure = arg->Pure;
            node = unary;
            break;
        }
        case ExprKind::Binary: {
            // The in and is operators are left to the walker.
            if (e.Op == Tok::KwIn || e.Op == Tok::KwIs)
                break;
            // A step node is used when the shape fits, else a general Binary; either way the
            // operands are filled the same way below.
            Code::Binary* binary = MakeIntStep(owner, e);
            if (!binary)
                binary = Make<Code::Binary>(owner);
            E* left = CompileExpr(s, *e.Left, owner);
            E* right = CompileExpr(s, *e.Right, owner);
            binary->L.Set(left);
            binary->R.Set(right);
            binary->RightPure = right->Pure;
            binary->Pure = left->Pure && right->Pure;
            binary->Logic = e.Op == Tok::KwAnd || e.Op == Tok::KwOr;
            // Relies on the comparison tokens lying next to each other, Equal through
            // GreaterEqual, in the token enumeration.
            binary->Compare = e.Op >= Tok::Equal && e.Op <= Tok::GreaterEqual;

            node = binary;
            break;
        }
        case ExprKind::Call: {
            // A direct library call excludes IIF, which evaluates only one argument, and method
            // calls through a member. It also needs no more arguments than parameters and no var
            // parameter, since LibCall passes values only.
            if (e.Bound.Kind == BindKind::Library && e.Op != Tok::KwIf &&
                e.Left->Kind != ExprKind::Member) {
                const LibraryFunction& lf = s.FLibrary->Function(e.Bound.Index);
                bool plain = e.Args.size() <= lf.Heading->Params.size();
                for (const Param& p : lf.Heading->Params)
                    plain = plain && p.Mode != ParamMode::Var;
                if (!plain)
                    break;
                auto* call = Make<Code::LibCall>(owner);
                call->Index = e.Bound.Index;
                call->Args.resize(e.Args.size());
                for (size_t i = 0; i < e.Args.size(); ++i)
                    call->Args[i].Set(CompileExpr(s, *e.Args[i], owner));
                node = call;
                break;
            }
            // A script routine qualifies only with exactly as many arguments as parameters and
            // none passed by var; calls that leave out defaulted parameters stay with the walker.
            if (e.Bound.Kind != BindKind::Routine)
                break;
            Routine& r = *s.FRoutines[size_t(e.Bound.Index)];
            if (e.Args.size() != r.Params.size())
                break;
            bool plain = true;
            for (const Param& p : r.Params)
                plain = plain && p.Mode != ParamMode::Var;
            if (!plain)
                break;
            auto* call = Make<Code::Call>(owner);
            call->R = &r;
            call->Prologue = HasPrologue(r);
            call->Args.resize(e.Args.size());
            for (size_t i = 0; i < e.Args.size(); ++i)
                call->Args[i].Set(CompileExpr(s, *e.Args[i], owner));
            node = call;
            break;
        }
        default:
            break;
    }
    if (!node)
        node = Make<Code::Generic>(owner);
    node->Src = &e;
    return node;
}

// Compiles a statement and records the node in the statement's Code, which Call::Enter reads back
// for routine bodies.
Code::S* Code::CompileStmt(Script& s, Stmt& st, Owner& owner) {
    S* node = nullptr;
    auto block = [&](std::vector<StmtPtr>& list, std::vector<S*>& out) {
        for (auto& child : list)
            out.push_back(CompileStmt(s, *child, owner));
    };
    switch (st.Kind) {
        case StmtKind::Empty:
            node = Make<Code::Empty>(owner);
            break;
        case StmtKind::Compound: {
            auto* b = Make<Code::Block>(owner);
            block(st.Body, b->Body);
            node = b;
            break;
        }
        case StmtKind::Assign: {
            Expr& target = *st.Target;
            // Plain variable targets get AssignVar. IntValue is set only for a binary expression
            // stored into an Integer, Int64 or Variant variable, and the node still checks
            // Value->Pure when it runs.
            if (target.Kind == ExprKind::Name && IsVariable(target.Bound)) {
                auto* a = Make<Code::AssignVar>(owner);
                a->Value = CompileExpr(s, *st.Value, owner);
                a->Read.Set(a->Value);
                a->Append = AppendShape(st);
                const TypeKind t = target.Bound.Type;
                a->IntValue =
                    st.Value->Kind == ExprKind::Binary &&
                    (t == TypeKind::Integer || t == TypeKind::Int64 || t == TypeKind::Variant);
                node = a;
            } else if (target.Kind == ExprKind::Member && target.Left->Kind == ExprKind::Name &&
                       target.Left->Bound.Kind == BindKind::Host) {
                // Object.Property where the left side is a named host object.
                auto* a = Make<Code::AssignHostMember>(owner);
                a->Value = CompileExpr(s, *st.Value, owner);
                a->Host = size_t(target.Left->Bound.Index);
                node = a;
            } else {
                auto* a = Make<Code::AssignOther>(owner);
                a->Value = CompileExpr(s, *st.Value, owner);
                node = a;
            }
            break;
        }
        case StmtKind::Call: {
            auto* c = Make<Code::CallStmt>(owner);
            c->Value = CompileExpr(s, *st.Value, owner);
            node = c;
            break;
        }
        case StmtKind::If: {
            // The fast If is chosen by the condition's shape; Cond is compiled all the same, for
            // the case where the variable holds no ordinal.
            Code::If* i = MakeIfVarConst(owner, *st.Cond);
            if (!i)
                i = Make<Code::If>(owner);
            i->Cond = CompileExpr(s, *st.Cond, owner);
            i->Then = CompileStmt(s, *st.Then, owner);
            i->Else = st.Else ? CompileStmt(s, *st.Else, owner) : nullptr;
            node = i;
            break;
        }
        case StmtKind::While: {
            auto* w = Make<Code::While>(owner);
            w->Cond = CompileExpr(s, *st.Cond, owner);
            w->Body = CompileStmt(s, *st.Then, owner);
            node = w;
            break;
        }
        case StmtKind::Repeat: {
            auto* r = Make<Code::Repeat>(owner);
            r->Cond = CompileExpr(s, *st.Cond, owner);
            block(st.Body, r->Body);
            node = r;
            break;
        }
        case StmtKind::For: {
            auto* l = Make<Code::For>(owner);
            l->From = CompileExpr(s, *st.Value, owner);
            l->To = CompileExpr(s, *st.Limit, owner);
            l->Body = CompileStmt(s, *st.Then, owner);
            node = l;
            break;
        }
        case StmtKind::Exit: {
            auto* x = Make<Code::Exit>(owner);
            x->Value = st.Value ? CompileExpr(s, *st.Value, owner) : nullptr;
            node = x;
            break;
        }
        case StmtKind::Break:
        case StmtKind::Continue: {
            auto* j = Make<Code::Jump>(owner);
            j->Result = st.Kind == StmtKind::Break ? Flow::Break : Flow::Continue;
            node = j;
            break;
        }
        default: {
            // The walker runs these; the statements inside them still run compiled.
            auto compileChildren = [&](Stmt& parent) {
                if (parent.Then)
                    CompileStmt(s, *parent.Then, owner);
                if (parent.Else)
                    CompileStmt(s, *parent.Else, owner);
                for (auto& child : parent.Body)
                    CompileStmt(s, *child, owner);
                for (auto& child : parent.Handler)
                    CompileStmt(s, *child, owner);
                for (CaseBranch& branch : parent.Branches)
                    CompileStmt(s, *branch.Body, owner);
            };
            // Only the child statements are compiled; the walker evaluates these statements' own
            // expressions.
            compileChildren(st);
            node = Make<Code::GenericStmt>(owner);
            break;
        }
    }
    // Src and Code link the tree and the node both ways.
    node->Src = &st;
    st.Code = node;
    return node;
}

// Compiles each routine that has a body, then the main block. This must run before any call,
// because Call::Enter runs a routine's body through its Code.
void Code::CompileProgram(Script& s, Program& program, Owner& owner) {
    for (Routine* r : s.FRoutines)
        if (r->Body)
            CompileStmt(s, *r->Body, owner);
    if (program.Main)
        CompileStmt(s, *program.Main, owner);
}

}  // namespace script
