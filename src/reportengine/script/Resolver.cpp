// The binder; see Resolver.h.
#include "reportengine/script/Resolver.h"
#include "reportengine/script/ScriptTexts.h"

#include "reportengine/script/HostSite.h"
#include "reportengine/script/Script.h"

namespace script {

// Keeps references to the script, the parsed program and the function library, so all three must
// outlive the resolver; it also writes into the script's routine list, global slot tables and
// global name map while it runs.
Resolver::Resolver(Script& script, Program& program, const FunctionLibrary& library)
    : FScript(script), FProgram(program), FLibrary(library) {}

// Throws and never returns. The excerpt comes from the standalone expression text only while
// ResolveStandalone has set it and the position is marked as inside an expression; otherwise it
// comes from the program source, cut at the position's offset and length.
void Resolver::Fail(const Pos& at, const QString& reason) const {
    const QString& source = at.InExpression && FExpressionText ? *FExpressionText : FProgram.Source;
    throw EScriptError(reason, at.Line, at.Column, source.mid(at.Offset, at.Length));
}

// The order matters: constants, then variables, then every routine name, and only then the routine
// bodies and the main block. Declaring all routine names first lets a body call a routine declared
// further down.
void Resolver::Run() {
    Scope& global = FGlobal;
    // Global slots fill the script's own type and array tables; Script::Compile later turns them
    // into the global frame through FrameDefaults.
    global.SlotTypes = &FScript.FGlobalTypes;
    global.SlotArrays = &FScript.FGlobalArrays;
    ResolveConsts(FProgram.Consts, global);
    ResolveVars(FProgram.Vars, global);
    DeclareRoutines(FProgram.Routines, global);
    for (auto& r : FProgram.Routines)
        ResolveRoutine(*r, global);
    if (FProgram.Main)
        ResolveStmt(*FProgram.Main, global);
    // Constants and variables declared at level 0 both carry BindKind::Global, so both are
    // exported by their lower-case name; routines are not, since they hold no slot.
    for (auto it = global.Names.begin(); it != global.Names.end(); ++it)
        if (it->Kind == BindKind::Global)
            FScript.FGlobalNames.insert(it.key(), it->Index);
}

// Binds an expression against the global scope built by Run, so that error excerpts are taken from
// the expression's own text.
void Resolver::ResolveStandalone(Expr& e, const QString& text) {
    FExpressionText = &text;
    // The guard clears the text pointer on every exit, including a throw from Fail, so later
    // errors quote the program source again.
    struct Restore {
        const QString*& Text;
        ~Restore() { Text = nullptr; }
    } restore{FExpressionText};
    ResolveExpr(e, FGlobal);
}

// Names are case-insensitive: the key is lower-cased, so declaring "Count" after "count" in the
// same scope fails as Redeclared. A name in an outer scope is not checked here, so a local may
// shadow a global.
int Resolver::DeclareSlot(Scope& scope, const QString& name, const Pos& at, TypeKind type,
                          bool readOnly, ArrayShape array) {
    const QString key = name.toLower();
    if (scope.Names.contains(key))
        Fail(at, ScriptTexts()("Redeclared").arg(name));
    // The slot is the next index of the scope's tables, which grow together so types and shapes
    // stay parallel: a scope holding 3 slots gives the new name slot 3.
    int slot = int(scope.SlotTypes->size());
    scope.SlotTypes->push_back(type);
    scope.SlotArrays->push_back(array);
    scope.Names.insert(key, Symbol{scope.Level == 0 ? BindKind::Global : BindKind::Local, slot,
                                   scope.Level, type, readOnly, std::move(array)});
    return slot;
}

// Bounds of static arrays must be known when the script compiles: integer literals, constants
// and + - * div of them.
bool Resolver::Fold(const Expr& e, int64_t& value, int depth) const {
    // Nesting deeper than 32 levels counts as not constant, and the caller reports constant bounds
    // expected.
    if (depth > 32)
        return false;
    switch (e.Kind) {
        case ExprKind::Literal:
            // Only ordinal literals fold; a string or float literal makes the bound non-constant.
            if (!e.Value.IsOrdinal())
                return false;
            value = e.Value.ToInt64();
            return true;
        case ExprKind::Unary: {
            if (!Fold(*e.Left, value, depth + 1))
                return false;
            if (e.Op == Tok::Minus)
                value = -value;
            // Only unary plus and minus fold; any other unary operator returns false even though
            // the operand was folded.
            return e.Op == Tok::Minus || e.Op == Tok::Plus;
        }
        case ExprKind::Binary: {
            int64_t a = 0, b = 0;
            if (!Fold(*e.Left, a, depth + 1) || !Fold(*e.Right, b, depth + 1))
                return false;
            switch (e.Op) {
                case Tok::Plus:
                    // Overflow makes the fold fail instead of wrapping: 9223372036854775807 + 1 is
                    // not a constant bound.
                    return !__builtin_add_overflow(a, b, &value);
                case Tok::Minus:
                    return !__builtin_sub_overflow(a, b, &value);
                case Tok::Star:
                    return !__builtin_mul_overflow(a, b, &value);
                case Tok::KwDiv:
                    // Division by zero and INT64_MIN div -1, whose quotient overflows, both refuse
                    // to fold.
                    if (b == 0 || (a == INT64_MIN && b == -1))
                        return false;
                    // C++ division truncates toward zero, so -7 div 2 folds to -3.
                    value = a / b;
                    return true;
                default:
                    return false;
            }
        }
        default:
            return false;
    }
}

namespace {

// Counts the items of a shape and of its static inner dimensions multiplied together; a dynamic
// inner array counts as one item. For array[1..3] of array[0..4] this gives 3 * 5 = 15.
int64_t TotalItems(const ArrayType& shape) {
    const int64_t own = shape.High - shape.Low + 1;
    return shape.Inner && !shape.Inner->Dynamic ? own * TotalItems(*shape.Inner) : own;
}

}  // namespace

// Non-array types have no shape. The element kind stays Variant when the element type is unnamed
// or named "const".
ArrayShape Resolver::ShapeOf(const TypeRef& type, Scope& scope) {
    if (!type.IsArray)
        return nullptr;
    // array[a..b, c..d] of T is array[a..b] of array[c..d] of T.
    ArrayShape inner;
    TypeKind element = TypeKind::Variant;
    if (type.Element) {
        if (type.Element->IsArray) {
            // An element that is itself an array becomes the inner shape, and the element kind of
            // this level becomes Array.
            inner = ShapeOf(*type.Element, scope);
            element = TypeKind::Array;
        } else if (type.Element->Name.compare(QLatin1String("const"), Qt::CaseInsensitive) != 0) {
            element = KindOf(*type.Element);
        }
    }
    // Without bounds the array is dynamic: one shape holding only the element kind and inner
    // shape, with nothing folded.
    if (type.Bounds.empty()) {
        auto shape = std::make_shared<ArrayType>();
        shape->Element = element;
        shape->Inner = inner;
        return shape;
    }
    // Bounds are walked last to first so the last dimension ends up innermost: array[1..2, 0..9]
    // of Integer first builds [0..9] of Integer, then [1..2] around it.
    for (size_t i = type.Bounds.size(); i-- > 0;) {
        auto shape = std::make_shared<ArrayType>();
        shape->Dynamic = false;
        // Resolving the bound first turns a constant name into a literal (see ResolveName), which
        // is what lets Fold read it.
        ResolveExpr(*type.Bounds[i].first, scope);
        ResolveExpr(*type.Bounds[i].second, scope);
        if (!Fold(*type.Bounds[i].first, shape->Low) || !Fold(*type.Bounds[i].second, shape->High))
            Fail(type.Bounds[i].first->At, ScriptTexts()("ConstantBoundsExpected"));
        if (shape->High < shape->Low)
            Fail(type.Bounds[i].first->At, ScriptTexts()("BadBounds"));
        int64_t items = 0;
        // High - Low is checked for overflow and against the limit before adding one: 1..10 gives
        // 9, then 10 items.
        if (__builtin_sub_overflow(shape->High, shape->Low, &items) || items >= MaxArrayItems)
            Fail(type.Bounds[i].first->At, ScriptTexts()("ArrayTooLarge"));
        ++items;
        // The limit also covers the static dimensions inside, so [1..1000] of [1..1000] is checked
        // as 1,000,000 items.
        const int64_t inside = inner && !inner->Dynamic ? TotalItems(*inner) : 1;
        if (items <= 0 || items > MaxArrayItems || inside * items > MaxArrayItems)
            Fail(type.Bounds[i].first->At, ScriptTexts()("ArrayTooLarge"));
        shape->Element = element;
        shape->Inner = inner;
        // This level becomes the inner shape of the next, outer, bound.
        inner = shape;
        element = TypeKind::Array;
    }
    return inner;
}

// Finds an expression's array shape at compile time: a variable gives its declared shape, and each
// index steps one level in, so a[i] of array[1..2] of array[0..9] gives the [0..9] shape. Any
// other expression, including a with name, gives none.
ArrayShape Resolver::ShapeOf(const Expr& e) const {
    if (e.Kind == ExprKind::Name &&
        (e.Bound.Kind == BindKind::Local || e.Bound.Kind == BindKind::Global))
        return e.Bound.Array;
    if (e.Kind == ExprKind::Index) {
        ArrayShape shape = ShapeOf(*e.Left);
        for (size_t i = 0; shape && i < e.Args.size(); ++i)
            shape = shape->Inner;
        return shape;
    }
    return nullptr;
}

// Unnamed non-array types are Variant, arrays are Array whatever their element, known type names
// map to their kind and class names to Variant.
TypeKind Resolver::KindOf(const TypeRef& type) {
    if (type.Name.isEmpty() && !type.IsArray)
        return TypeKind::Variant;
    if (type.IsArray)
        return TypeKind::Array;
    TypeKind kind;
    if (TypeKindByName(type.Name, kind))
        return kind;
    if (IsClassName(type.Name))
        return TypeKind::Variant;  // an object reference
    // Fail throws, so no value is needed after it.
    Fail(type.At, ScriptTexts()("UnknownType").arg(type.Name));
}

// Host classes are known by registration, but templates also name classes the host only has as
// C++ classes (Sender: TfrxComponent); by convention such names start with "Tfrx" or with T and a
// capital (TObject, TDataSet), which a misspelt function name (Trunk) does not.
bool Resolver::IsClassName(const QString& name) const {
    // A name of one letter, such as "T", is never taken for a class by the naming rule.
    return FLibrary.FindClass(name) || name.startsWith(QLatin1String("Tfrx")) ||
           (name.size() > 1 && name[0] == u'T' && name[1].isUpper());
}

// Constants are read-only slots evaluated at run time by Script::Run or CallRoutine; only untyped
// integer constants also fold at compile time.
void Resolver::ResolveConsts(std::vector<ConstDecl>& consts, Scope& scope) {
    for (ConstDecl& c : consts) {
        // The value is resolved before the name exists, so "const X = X" is an error.
        ResolveExpr(*c.Value, scope);
        c.Slot = DeclareSlot(scope, c.Name, c.At, KindOf(c.Type), true, ShapeOf(c.Type, scope));
        // An untyped integer constant folds into the names that use it (array bounds need it).
        if (c.Type.Name.isEmpty() && !c.Type.IsArray)
            scope.Names[c.Name.toLower()].ConstValue = c.Value.get();
    }
}

// The type is checked before the initializer, and the initializer is resolved before the name
// exists, so it cannot refer to the variable itself.
void Resolver::ResolveVars(std::vector<VarDecl>& vars, Scope& scope) {
    for (VarDecl& v : vars) {
        TypeKind kind = KindOf(v.Type);
        if (v.Init)
            ResolveExpr(*v.Init, scope);
        v.Slot = DeclareSlot(scope, v.Name, v.At, kind, false, ShapeOf(v.Type, scope));
    }
}

// Each routine gets the next index in the script's routine list, which routine bindings use at run
// time; its level is one below the declaring scope. Routine names take no slot and are read-only,
// so they cannot be assigned except as a function's result.
void Resolver::DeclareRoutines(std::vector<std::unique_ptr<Routine>>& routines, Scope& scope) {
    for (auto& r : routines) {
        const QString key = r->Name.toLower();
        if (scope.Names.contains(key))
            Fail(r->At, ScriptTexts()("Redeclared").arg(r->Name));
        r->Level = scope.Level + 1;
        scope.Names.insert(key, Symbol{BindKind::Routine, int(FScript.FRoutines.size()),
                                       scope.Level, TypeKind::Variant, true, nullptr});
        FScript.FRoutines.push_back(r.get());
    }
}

// Parameters are declared first so that parameter i has slot i; CallRoutine relies on this when it
// fills frame cells by position. Result, constants, variables and nested routines follow, then the
// body.
void Resolver::ResolveRoutine(Routine& r, Scope& outer) {
    Scope scope;
    scope.Outer = &outer;
    scope.Level = r.Level;
    scope.Owner = &r;
    scope.SlotTypes = &r.SlotTypes;
    scope.SlotArrays = &r.SlotArrays;
    for (Param& p : r.Params) {
        // Defaults are resolved in the outer scope, so they cannot see other parameters;
        // CallRoutine evaluates them against the global frame.
        if (p.Default)
            ResolveExpr(*p.Default, outer);
        DeclareSlot(scope, p.Name, p.At, KindOf(p.Type), p.Mode == ParamMode::Const,
                    ShapeOf(p.Type, scope));
    }
    if (r.IsFunction) {
        // A function may return a dynamic array but not a bounded one.
        if (!r.Result.Bounds.empty())
            Fail(r.Result.At, ScriptTexts()("ResultBoundedArray"));
        // Result is an ordinary slot, so a parameter or local named Result in a function is
        // Redeclared.
        r.ResultSlot = DeclareSlot(scope, QStringLiteral("Result"), r.At, KindOf(r.Result), false,
                                   ShapeOf(r.Result, scope));
    }
    ResolveConsts(r.Consts, scope);
    ResolveVars(r.Vars, scope);
    DeclareRoutines(r.Nested, scope);
    for (auto& nested : r.Nested)
        ResolveRoutine(*nested, scope);
    ResolveStmt(*r.Body, scope);
    // The frame size is taken after the body because with statements add hidden slots: two
    // parameters, a result, one variable and one with give 5.
    r.FrameSize = int(r.SlotTypes.size());
}

// Searches from the innermost scope outward, so an inner name hides an outer one of the same name.
const Resolver::Symbol* Resolver::Lookup(const QString& key, Scope& scope) const {
    for (Scope* s = &scope; s; s = s->Outer) {
        auto it = s->Names.find(key);
        if (it != s->Names.end())
            return &*it;
    }
    return nullptr;
}

// Binding rewrites the tree in place: names get their Bound, and some nodes become literals.
void Resolver::ResolveStmt(Stmt& s, Scope& scope) {
    switch (s.Kind) {
        case StmtKind::Empty:
        case StmtKind::Break:
        case StmtKind::Continue:
            break;
        // These kinds share fields: Body is the block, Handler the except or finally part, and
        // Cond the until condition of repeat.
        case StmtKind::Compound:
        case StmtKind::Repeat:
        case StmtKind::TryExcept:
        case StmtKind::TryFinally:
            for (auto& child : s.Body)
                ResolveStmt(*child, scope);
            for (auto& child : s.Handler)
                ResolveStmt(*child, scope);
            if (s.Cond)
                ResolveExpr(*s.Cond, scope);
            break;
        case StmtKind::Assign:
            ResolveExpr(*s.Value, scope);
            ResolveTarget(*s.Target, scope);
            break;
        case StmtKind::Call:
            ResolveExpr(*s.Value, scope);
            // A bare name as a statement must be something callable; "x;" for a variable x fails
            // here.
            if (s.Value->Kind == ExprKind::Name && s.Value->Bound.Kind != BindKind::Routine &&
                s.Value->Bound.Kind != BindKind::Library && s.Value->Bound.Kind != BindKind::With)
                Fail(s.At, ScriptTexts()("StatementExpected"));
            break;
        case StmtKind::If:
        case StmtKind::While:
            ResolveExpr(*s.Cond, scope);
            ResolveStmt(*s.Then, scope);
            if (s.Else)
                ResolveStmt(*s.Else, scope);
            break;
        case StmtKind::For:
            ResolveExpr(*s.Value, scope);
            ResolveExpr(*s.Limit, scope);
            {
                // The loop counter is a variable, never a with object's property.
                std::vector<Binding> with;
                // Emptying the with list while the counter resolves keeps it bound to a variable;
                // the list is swapped back before the loop body.
                with.swap(scope.With);
                ResolveTarget(*s.Target, scope);
                with.swap(scope.With);
            }
            ResolveStmt(*s.Then, scope);
            break;
        case StmtKind::Case:
            ResolveExpr(*s.Cond, scope);
            // Labels may be ranges; Body holds the else part.
            for (CaseBranch& b : s.Branches) {
                for (auto& label : b.Labels)
                    ResolveExpr(*label, scope);
                ResolveStmt(*b.Body, scope);
            }
            for (auto& child : s.Body)
                ResolveStmt(*child, scope);
            break;
        case StmtKind::Raise:
            if (s.Value) {
                // "raise Exception.Create(text)" raises the text; there are no script classes.
                Expr* v = s.Value.get();
                if (v->Kind == ExprKind::Call && v->Left->Kind == ExprKind::Member &&
                    v->Left->Left->Kind == ExprKind::Name &&
                    v->Left->Left->Name.compare(QLatin1String("Exception"), Qt::CaseInsensitive) ==
                        0 &&
                    v->Left->Name.compare(QLatin1String("Create"), Qt::CaseInsensitive) == 0 &&
                    v->Args.size() == 1) {
                    // The message is taken out first so it survives when the old call expression,
                    // which owns it, is released by the assignment.
                    ExprPtr message = std::move(v->Args[0]);
                    s.Value = std::move(message);
                }
                ResolveExpr(*s.Value, scope);
            }
            break;
        case StmtKind::Exit:
            if (s.Value) {
                // Owner is null at global level, so "exit(x)" there, or in a procedure, fails.
                if (!scope.Owner || !scope.Owner->IsFunction)
                    Fail(s.At, ScriptTexts()("ExitValueOnlyInFunction"));
                ResolveExpr(*s.Value, scope);
                // A target named Result is built and bound to the owning function's result slot at
                // depth 0, so running the exit assigns the value like any assignment.
                s.Target = std::make_unique<Expr>();
                s.Target->Kind = ExprKind::Name;
                s.Target->At = s.At;
                s.Target->Name = QStringLiteral("Result");
                s.Target->Bound = Binding{BindKind::Local,
                                          scope.Owner->ResultSlot,
                                          0,
                                          scope.SlotTypes->at(size_t(scope.Owner->ResultSlot)),
                                          false,
                                          scope.SlotArrays->at(size_t(scope.Owner->ResultSlot))};
            }
            break;
        case StmtKind::With:
            ResolveWith(s, scope);
            break;
    }
}

// Each with object is evaluated once into a hidden slot; names inside the body first ask the
// innermost with object for a member of that name at run time (WithName).
void Resolver::ResolveWith(Stmt& s, Scope& scope) {
    // Remembers how many with objects were in view, so the body's additions are dropped
    // afterwards.
    const size_t outer = scope.With.size();
    for (auto& arg : s.Args) {
        ResolveExpr(*arg, scope);
        // The leading space keeps the hidden name apart from any script identifier, and the
        // counter makes each one unique: " with1", " with2".
        const QString hidden = QStringLiteral(" with%1").arg(++FWithCount);
        const int slot = DeclareSlot(scope, hidden, arg->At, TypeKind::Variant, false);
        Binding b{scope.Level == 0 ? BindKind::Global : BindKind::Local,
                  slot,
                  0,
                  TypeKind::Variant,
                  false,
                  nullptr};
        // The statement keeps the slots for the interpreter to fill; the scope keeps them for
        // names in the body.
        s.WithSlots.push_back(b);
        // A later object in the same with is resolved with the earlier ones already in view, so it
        // may be a member of them.
        scope.With.push_back(b);
    }
    ResolveStmt(*s.Then, scope);
    scope.With.resize(outer);
}

// The with slots are stored innermost first: inside "with A do with B do X" the site tries B, then
// A. The former binding stays as Outer, the fallback when no object has the member.
void Resolver::WithName(Expr& e, Scope& scope) {
    auto site = std::make_shared<HostSite>();
    site->WithSlots.assign(scope.With.rbegin(), scope.With.rend());
    site->Outer = e.Bound;
    e.Site = std::move(site);
    e.Bound = Binding{BindKind::With, -1, 0, TypeKind::Variant, false, nullptr};
}

void Resolver::ResolveTarget(Expr& e, Scope& scope) {
    // The base of an indexed target must itself be assignable, so "a[i][j] := v" resolves a[i] as
    // a target too.
    if (e.Kind == ExprKind::Index) {
        // s[i] := c changes one character of a string variable; a[i] := v one array item.
        ResolveTarget(*e.Left, scope);
        for (auto& arg : e.Args)
            ResolveExpr(*arg, scope);
        e.Array = ShapeOf(*e.Left);
        return;
    }
    // Only the object is resolved; the member is written at run time.
    if (e.Kind == ExprKind::Member) {
        ResolveExpr(*e.Left, scope);
        return;
    }
    if (e.Kind != ExprKind::Name)
        Fail(e.At, ScriptTexts()("VariableExpected"));
    const QString key = e.Name.toLower();
    const Symbol* sym = Lookup(key, scope);
    // Inside a function its own name stands for Result on the left of ":=".
    if (sym && sym->Kind == BindKind::Routine) {
        for (Scope* s = &scope; s; s = s->Outer) {
            if (s->Owner && s->Owner->IsFunction && s->Owner->Name.toLower() == key) {
                e.Bound = Binding{BindKind::Local,
                                  s->Owner->ResultSlot,
                                  scope.Level - s->Level,
                                  s->SlotTypes->at(size_t(s->Owner->ResultSlot)),
                                  false,
                                  s->SlotArrays->at(size_t(s->Owner->ResultSlot))};
                return;
            }
        }
    }
    const bool variable = sym && (sym->Kind == BindKind::Local || sym->Kind == BindKind::Global);
    // Inside with, a writable variable keeps its binding as the fallback; a constant or an unknown
    // name keeps the node's prior binding, so a write that finds no property fails at run time.
    if (!scope.With.empty() && (!sym || variable)) {
        // A property of a with object may take the name over at run time.
        if (variable && !sym->ReadOnly)
            e.Bound = Binding{sym->Kind, sym->Index, scope.Level - sym->Level,
                              sym->Type, false,      sym->Array};
        WithName(e, scope);
        return;
    }
    // Outside with, routines, library and host names are not variables, and unknown names fail
    // outright.
    if (!variable)
        Fail(e.At, sym ? ScriptTexts()("VariableExpected")
                       : ScriptTexts()("UnknownIdentifier").arg(e.Name));
    if (sym->ReadOnly)
        Fail(e.At, ScriptTexts()("ConstantChanged").arg(e.Name));
    // Depth is how many scope levels up the slot lives.
    e.Bound =
        Binding{sym->Kind, sym->Index, scope.Level - sym->Level, sym->Type, false, sym->Array};
}

// The first match wins, in this order: script scopes, host names, library functions, library
// constants, the late resolver, with objects. So a script variable hides a library function of the
// same name.
void Resolver::ResolveName(Expr& e, Scope& scope) {
    const QString key = e.Name.toLower();
    if (const Symbol* sym = Lookup(key, scope)) {
        e.Bound = Binding{sym->Kind, sym->Index,    scope.Level - sym->Level,
                          sym->Type, sym->ReadOnly, sym->Array};
        int64_t folded = 0;
        // Folding is skipped inside with, where an object's property of the same name may take
        // over at run time.
        if (sym->ConstValue && Fold(*sym->ConstValue, folded) && scope.With.empty()) {
            e.Kind = ExprKind::Literal;
            // Values that fit 32 bits become Integer, others Int64: 3000000000 stays Int64.
            e.Value = folded == int64_t(int32_t(folded)) ? platform::Variant(int(folded))
                                                         : platform::Variant(folded);
            return;
        }
        // A routine named without parentheses is called with no arguments, so each of its
        // parameters needs a default.
        if (sym->Kind == BindKind::Routine) {
            const Routine& r = *FScript.FRoutines[size_t(sym->Index)];
            for (const Param& p : r.Params)
                if (!p.Default)
                    Fail(e.At, ScriptTexts()("TooFewParametersFor").arg(e.Name));
        }
        if (!scope.With.empty())
            WithName(e, scope);
        return;
    }
    int host = FScript.FindHostName(e.Name);
    if (host >= 0) {
        e.Bound = Binding{BindKind::Host, host, 0, TypeKind::Variant, true, nullptr};
        if (!scope.With.empty())
            WithName(e, scope);
        return;
    }
    int f = FLibrary.FindFunction(key);
    if (f >= 0) {
        // Inside with the check is skipped, since the name may be an object's method that needs no
        // arguments.
        if (FLibrary.Function(f).RequiredArgs > 0 && scope.With.empty())
            Fail(e.At, ScriptTexts()("TooFewParametersFor").arg(e.Name));
        e.Bound = Binding{BindKind::Library, f, 0, FLibrary.Function(f).ResultType, true, nullptr};
        if (!scope.With.empty())
            WithName(e, scope);
        return;
    }
    if (const platform::Variant* value = FLibrary.FindConstant(key)) {
        if (!scope.With.empty()) {
            // Inside with the constant stays a name, its value kept on the node in case no object
            // has the member.
            e.Bound = Binding{BindKind::Constant, -1, 0, TypeKind::Variant, true, nullptr};
            e.Value = *value;
            WithName(e, scope);
            return;
        }
        e.Kind = ExprKind::Literal;
        e.Value = *value;
        return;
    }
    // With a name resolver installed, any other name is looked up only at run time.
    if (FScript.FNameResolver) {
        e.Bound = Binding{BindKind::Late, -1, 0, TypeKind::Variant, true, nullptr};
        if (!scope.With.empty())
            WithName(e, scope);
        return;
    }
    // An unknown name inside with can only be a with object's member; its fallback is no variable.
    if (!scope.With.empty()) {
        WithName(e, scope);
        return;
    }
    Fail(e.At, ScriptTexts()("UnknownIdentifier").arg(e.Name));
}

// Required counts up to the last parameter without a default. Surplus arguments are reported at
// the first extra one: two parameters and three arguments point at the third.
void Resolver::ResolveArgs(Expr& call, const std::vector<Param>& params, int required, Scope& scope,
                           bool items) {
    if (int(call.Args.size()) < required)
        Fail(call.At, ScriptTexts()("TooFewParameters"));
    if (call.Args.size() > params.size())
        Fail(call.Args[params.size()]->At, ScriptTexts()("TooManyParameters"));
    // Var arguments are resolved as targets, so a constant passed by reference fails as
    // ConstantChanged.
    for (size_t i = 0; i < call.Args.size(); ++i) {
        if (params[i].Mode == ParamMode::Var) {
            Expr& arg = *call.Args[i];
            // A library function writes its var arguments back after it returns, so an array item
            // may be one; a routine works on the variable itself, which must not move meanwhile.
            if (arg.Kind != ExprKind::Name && !(items && arg.Kind == ExprKind::Index))
                Fail(arg.At, ScriptTexts()("VariableExpected"));
            ResolveTarget(arg, scope);
        } else {
            ResolveExpr(*call.Args[i], scope);
        }
    }
}

// Assigned, Low, High and SetLength of a typed array are served by the interpreter itself: they
// need the array's shape, which a library function does not see.
bool Resolver::ResolveIntrinsic(Expr& e, const QString& key, Scope& scope) {
    Intrinsic which;
    if (key == QLatin1String("assigned"))
        which = Intrinsic::Assigned;
    else if (key == QLatin1String("low"))
        which = Intrinsic::Low;
    else if (key == QLatin1String("high"))
        which = Intrinsic::High;
    else if (key == QLatin1String("setlength"))
        which = Intrinsic::SetLength;
    else
        return false;
    // With fewer than two arguments, or a target not known to be an array, SetLength is left to
    // the library.
    if (which == Intrinsic::SetLength) {
        if (e.Args.size() < 2)
            return false;
        Expr& target = *e.Args[0];
        if (target.Kind == ExprKind::Name) {
            const Symbol* sym = Lookup(target.Name.toLower(), scope);
            if (!sym || !sym->Array)
                return false;  // a string: the library's SetLength
        } else if (target.Kind != ExprKind::Index) {
            return false;
        }
        ResolveTarget(target, scope);
        e.Array = ShapeOf(target);
        if (!e.Array && target.Kind == ExprKind::Index)
            return false;  // an item that is not known to be an array
        // A static array has a fixed length, so SetLength on it is an error.
        if (!e.Array || !e.Array->Dynamic)
            Fail(e.Args[0]->At, ScriptTexts()("LengthOnlyDynamic"));
    } else if (e.Args.size() != 1) {
        Fail(e.At, e.Args.empty() ? ScriptTexts()("TooFewParameters")
                                  : ScriptTexts()("TooManyParameters"));
    }
    // SetLength's first argument was already resolved as a target.
    for (size_t i = which == Intrinsic::SetLength ? 1 : 0; i < e.Args.size(); ++i)
        ResolveExpr(*e.Args[i], scope);
    e.Bound = Binding{BindKind::Intrinsic, int(which), 0, TypeKind::Variant, true, nullptr};
    // Low and High of a static array become literals: for array[1..10], High gives 10. Dynamic
    // arrays and other values stay intrinsic, evaluated at run time.
    if (which == Intrinsic::Low || which == Intrinsic::High) {
        e.Array = ShapeOf(*e.Args[0]);
        if (e.Array && !e.Array->Dynamic) {
            const int64_t v = which == Intrinsic::Low ? e.Array->Low : e.Array->High;
            e.Kind = ExprKind::Literal;
            e.Value = v == int64_t(int32_t(v)) ? platform::Variant(int(v)) : platform::Variant(v);
        }
    }
    return true;
}

// Intrinsics are tried only after script names, and the library only after intrinsics, so a script
// routine named High hides the intrinsic.
void Resolver::ResolveCall(Expr& e, Scope& scope) {
    // A callee that is not a plain name, such as obj.Method(x), is resolved generically; the
    // interpreter treats a member callee as a method call.
    if (e.Left->Kind != ExprKind::Name) {
        ResolveExpr(*e.Left, scope);
        for (auto& arg : e.Args)
            ResolveExpr(*arg, scope);
        return;
    }
    const QString key = e.Left->Name.toLower();
    // A script name that is not a routine, such as a variable, cannot be called.
    if (const Symbol* sym = Lookup(key, scope)) {
        if (sym->Kind != BindKind::Routine)
            Fail(e.At, ScriptTexts()("IsNotAProcedure").arg(e.Left->Name));
        const Routine& r = *FScript.FRoutines[size_t(sym->Index)];
        int required = 0;
        // Required is the position of the last parameter without a default: (a, b = 1, c) needs 3
        // arguments, (a, b = 1) needs 1.
        for (size_t i = 0; i < r.Params.size(); ++i)
            if (!r.Params[i].Default)
                required = int(i) + 1;
        ResolveArgs(e, r.Params, required, scope);
        // Depth stays 0: CallRoutine finds the enclosing frame by walking levels up from the
        // caller.
        e.Bound = Binding{BindKind::Routine, sym->Index, 0, TypeKind::Variant, true, nullptr};
        if (!scope.With.empty())
            WithName(e, scope);
        return;
    }
    if (ResolveIntrinsic(e, key, scope))
        return;
    int f = FLibrary.FindFunction(key);
    TypeKind castKind = TypeKind::Variant;
    // A cast applies only when no library function has the name and exactly one argument is given.
    if (f < 0 && e.Args.size() == 1 &&
        (TypeKindByName(e.Left->Name, castKind) || IsClassName(e.Left->Name))) {
        // A type cast: Integer(x) converts; TfrxMemoView(Sender) passes the object through.
        ResolveExpr(*e.Args[0], scope);
        e.Bound = Binding{BindKind::Intrinsic, int(Intrinsic::Cast), 0, castKind, true, nullptr};
        return;
    }
    // An unknown function outside with fails; inside with its arguments are resolved and the call
    // is left to a with object.
    if (f < 0) {
        if (scope.With.empty())
            Fail(e.At, ScriptTexts()("UnknownIdentifier").arg(e.Left->Name));
        // Only a method of a with object can serve it.
        for (auto& arg : e.Args)
            ResolveExpr(*arg, scope);
        WithName(e, scope);
        return;
    }
    const LibraryFunction& lf = FLibrary.Function(f);
    // Library var arguments may be array items, since the library writes them back after
    // returning.
    ResolveArgs(e, lf.Heading->Params, lf.RequiredArgs, scope, true);
    e.Bound = Binding{BindKind::Library, f, 0, lf.ResultType, true, nullptr};
    // Marking iif this way makes the interpreter evaluate only the chosen branch.
    if (key == QLatin1String("iif"))
        e.Op = Tok::KwIf;
    if (!scope.With.empty())
        WithName(e, scope);
}

// Literals and data references need no binding.
void Resolver::ResolveExpr(Expr& e, Scope& scope) {
    switch (e.Kind) {
        case ExprKind::Literal:
        case ExprKind::DataRef:
            break;
        case ExprKind::Name:
            ResolveName(e, scope);
            break;
        case ExprKind::Call:
            ResolveCall(e, scope);
            break;
        case ExprKind::Binary:
            if (e.Op == Tok::KwIs) {
                // The right side names a class; it is not a value.
                if (e.Right->Kind != ExprKind::Name)
                    Fail(e.Right->At, ScriptTexts()("ClassNameExpected"));
                ResolveExpr(*e.Left, scope);
                // The class name becomes a string literal, which the interpreter hands to IsClass.
                e.Right->Kind = ExprKind::Literal;
                e.Right->Value = platform::Variant(e.Right->Name);
                break;
            }
            [[fallthrough]];
        case ExprKind::Unary:
        case ExprKind::Index:
        case ExprKind::Member:
        case ExprKind::SetLiteral:
        case ExprKind::Range:
            if (e.Left)
                ResolveExpr(*e.Left, scope);
            if (e.Right)
                ResolveExpr(*e.Right, scope);
            for (auto& arg : e.Args)
                ResolveExpr(*arg, scope);
            // The shape is taken after the left side is bound, since it comes from that binding.
            if (e.Kind == ExprKind::Index)
                e.Array = ShapeOf(*e.Left);
            break;
    }
}

}  // namespace script
