// The script parser; see Parser.h.
#include "reportengine/script/Parser.h"
#include "reportengine/script/ScriptTexts.h"

#include "platform/ConvertError.h"

namespace script {

namespace {

// Binary operator priorities, Pascal's levels: comparisons bind loosest, then the additive
// operators, then the multiplicative ones; unary operators bind tighter than all of them. That is
// why "a > 1 and b < 2" reads as "a > (1 and b) < 2" and needs parentheses.
struct Priority {
    // Left is compared with the caller's limit; the operator is taken only when Left is greater
    // than that limit.
    int Left;
    // Right is the limit used to parse the right operand. Since it equals Left, operators of one
    // level group leftwards: in "a - b - c", the inner SubExpr(2) stops at the second '-', giving
    // (a - b) - c.
    int Right;
};

// This value sits above every binary level. So "-a * b" parses as (-a) * b, and "not a and b" as
// (not a) and b.
constexpr int UnaryPriority = 4;

Priority BinaryPriority(Tok op) {
    switch (op) {
        case Tok::Equal:
        case Tok::NotEqual:
        case Tok::Less:
        case Tok::LessEqual:
        case Tok::Greater:
        case Tok::GreaterEqual:
        case Tok::KwIn:
        case Tok::KwIs:
            return {1, 1};
        case Tok::Plus:
        case Tok::Minus:
        case Tok::KwOr:
        case Tok::KwXor:
            return {2, 2};
        case Tok::Star:
        case Tok::Slash:
        case Tok::KwDiv:
        case Tok::KwMod:
        case Tok::KwAnd:
        case Tok::KwShl:
        case Tok::KwShr:
            return {3, 3};
        default:
            // Returning 0 ends the operator loop in SubExpr at any non-operator token, because 0
            // never exceeds a limit of 0 or more.
            return {0, 0};  // not a binary operator
    }
}

ExprPtr MakeExpr(ExprKind kind, const Pos& at) {
    auto e = std::make_unique<Expr>();
    e->Kind = kind;
    e->At = at;
    return e;
}

// A type without bound expressions (a name, or an open array of such), for the other names of
// "a, b: T".
TypeRef CopyUnbounded(const TypeRef& type) {
    // Bounds are not copied, because they own their expression trees. Callers make sure the type
    // being copied has no bounds: VarSection rejects shared bounded types, and ParamList rejects
    // bounded arrays.
    TypeRef copy;
    copy.Name = type.Name;
    copy.IsArray = type.IsArray;
    copy.At = type.At;
    if (type.Element)
        copy.Element = std::make_unique<TypeRef>(CopyUnbounded(*type.Element));
    return copy;
}

// The parts of "<Dataset."Field">" or "<Variable>": the name (unquoted when written "in quotes")
// and the field, unassigned when there is none.
void SplitDataRef(QStringView text, Expr& e) {
    // The text includes the angle brackets, and blanks inside them are trimmed. For
    // <Query."Amount">, inner is Query."Amount" (14 characters) with dotQuote 5, so the field is
    // mid(7, 6), which is "Amount". <"My var"> gives just the name My var, and <Line#> gives
    // Line#.
    QStringView inner = text.mid(1, text.size() - 2).trimmed();
    const qsizetype dotQuote = inner.indexOf(u".\"");
    // dotQuote must be greater than 0, so a name is required before the dot. A leading ." falls
    // through to the plain-name case instead.
    if (dotQuote > 0 && inner.endsWith(u'"')) {
        e.Name = inner.left(dotQuote).trimmed().toString();
        e.Value =
            platform::Variant(inner.mid(dotQuote + 2, inner.size() - dotQuote - 3).toString());
        return;
    }
    if (inner.size() >= 2 && inner.startsWith(u'"') && inner.endsWith(u'"'))
        inner = inner.mid(1, inner.size() - 2);
    e.Name = inner.toString();
}

StmtPtr MakeStmt(StmtKind kind, const Pos& at) {
    auto s = std::make_unique<Stmt>();
    s->Kind = kind;
    s->At = at;
    return s;
}

}  // namespace

// Statement, SubExpr, Primary, TypeSpec and RoutineDecl each hold a guard, so FDepth counts the
// current recursion. Going past MaxParseDepth throws a script error before deep nesting can
// exhaust the stack. The destructor undoes the count on normal exit and when an exception passes
// through.
class Parser::DepthGuard {
public:
    explicit DepthGuard(Parser& parser) : FParser(parser) {
        if (++FParser.FDepth > MaxParseDepth)
            FParser.Fail(ScriptTexts()("NestingTooDeep"));
    }
    ~DepthGuard() { --FParser.FDepth; }

private:
    Parser& FParser;
};

Parser::Parser(const QString& source) : FLexer(source) {
    // The first token is read up front, so every grammar method can inspect the current token in
    // FCur. An invalid first token already throws from the constructor.
    Advance();
}

void Parser::Advance() {
    FCur = FLexer.Next();
    // Invalid tokens never reach the grammar methods. Fail throws, so the message is chosen by the
    // first match: a leading quote, then a leading comment opener, and otherwise an invalid
    // character.
    if (FCur.Kind == Tok::Invalid) {
        const QStringView text = FLexer.Text(FCur);
        if (text.startsWith(u'\''))
            Fail(ScriptTexts()("UnclosedString"));
        if (text.startsWith(u'{') || text.startsWith(u"(*"))
            Fail(ScriptTexts()("UnclosedComment"));
        Fail(ScriptTexts()("InvalidCharacter"));
    }
}

// The token is consumed only on a match; otherwise FCur is left untouched.
bool Parser::Accept(Tok kind) {
    if (FCur.Kind != kind)
        return false;
    Advance();
    return true;
}

Token Parser::Expect(Tok kind) {
    // The error names the missing token in quotes and points at the token found in its place.
    if (FCur.Kind != kind)
        FailExpected(QStringLiteral("\"%1\"").arg(TokenName(kind)));
    Token t = FCur;
    Advance();
    return t;
}

QString Parser::Ident() {
    // Keywords have their own kinds, so writing a keyword where a name belongs reports an expected
    // identifier. The name is returned with its case as written.
    if (FCur.Kind != Tok::Ident)
        FailExpected(TokenName(Tok::Ident));
    QString name = FLexer.Text(FCur).toString();
    Advance();
    return name;
}

Pos Parser::Here() const {
    // FExpression is copied into each position, so nodes built after ParseExpression has started
    // are marked as coming from an expression text.
    return {FCur.Line, FCur.Column, FCur.Offset, FCur.Length, FExpression};
}

void Parser::Fail(const QString& reason) const {
    // The error reports the current token's line and column, not those of the enclosing construct.
    // It quotes at most 30 characters of that token's text.
    QString near = FCur.Kind == Tok::EndOfText ? TokenName(Tok::EndOfText)
                                               : FLexer.Text(FCur).left(30).toString();
    throw EScriptError(reason, FCur.Line, FCur.Column, near);
}

void Parser::FailExpected(const QString& what) const {
    // The wording comes from the "Expected" text, with what filled into its placeholder.
    Fail(ScriptTexts()("Expected").arg(what));
}

// program := ['program' ident ';'] ['uses' ident {',' ident} ';'] declarations
//            [compound '.'] EOF
std::unique_ptr<Program> Parser::ParseProgram() {
    // The program and uses headers are optional. So is the main block: a text of declarations
    // alone is accepted. Without a main block, trailing tokens are reported as a missing "begin";
    // with one, as a missing end of text.
    auto program = std::make_unique<Program>();
    program->Source = FLexer.Source();
    if (Accept(Tok::KwProgram)) {
        program->Name = Ident();
        Expect(Tok::Semicolon);
    }
    if (Accept(Tok::KwUses)) {
        do
            program->Uses << Ident();
        while (Accept(Tok::Comma));
        Expect(Tok::Semicolon);
    }
    Declarations(program->Vars, program->Consts, program->Routines);
    if (Check(Tok::KwBegin)) {
        program->Main = CompoundStmt();
        // The main block must end with '.'.
        Expect(Tok::Dot);
    }
    if (!Check(Tok::EndOfText))
        FailExpected(program->Main ? TokenName(Tok::EndOfText) : QStringLiteral("\"begin\""));
    return program;
}

ExprPtr Parser::ParseExpression() {
    // FExpression is set before the first node is made, so every node in the tree carries it. The
    // whole text must form one expression; anything left over is reported.
    FExpression = true;
    ExprPtr e = Expression();
    if (!Check(Tok::EndOfText))
        FailExpected(TokenName(Tok::EndOfText));
    return e;
}

// declarations := { 'var' varsection | 'const' constsection | routine }
void Parser::Declarations(std::vector<VarDecl>& vars, std::vector<ConstDecl>& consts,
                          std::vector<std::unique_ptr<Routine>>& routines) {
    // Sections and routines may come in any order and repeat. The loop stops at the first token
    // that starts none of them, which the caller then checks.
    for (;;) {
        if (Accept(Tok::KwVar))
            VarSection(vars);
        else if (Accept(Tok::KwConst))
            ConstSection(consts);
        else if (Check(Tok::KwProcedure) || Check(Tok::KwFunction))
            routines.push_back(RoutineDecl());
        else
            return;
    }
}

// varsection := { ident {',' ident} ':' type ['=' expr] ';' }
void Parser::VarSection(std::vector<VarDecl>& vars) {
    // A group repeats while the next token is an identifier, so a section ends at begin, a routine
    // or another section keyword. first marks where this group's names start in vars.
    do {
        size_t first = vars.size();
        do {
            VarDecl v;
            v.At = Here();
            v.Name = Ident();
            vars.push_back(std::move(v));
        } while (Accept(Tok::Comma));
        Expect(Tok::Colon);
        TypeRef type = TypeSpec();
        const size_t count = vars.size() - first;
        if (count > 1 && !type.Bounds.empty())
            // Bounds are expressions owned by one declaration; a shared one would need a copy
            // of the tree for no gain, so each bounded array is declared on its own.
            throw EScriptError(ScriptTexts()("DeclareArraysApart"), type.At.Line, type.At.Column,
                               FLexer.Source().mid(type.At.Offset, type.At.Length));
        // An initial value is allowed only for a single name: "a, b: Integer = 0" fails.
        ExprPtr init;
        if (Accept(Tok::Equal)) {
            if (count != 1)
                Fail(ScriptTexts()("InitialValueForOne"));
            init = Expression();
        }
        Expect(Tok::Semicolon);
        // All names but the last get unbounded copies; the last takes the original type and the
        // initial value. When count > 1 the type has no bounds, so the copies lose nothing.
        for (size_t i = first; i + 1 < vars.size(); ++i)
            vars[i].Type = CopyUnbounded(type);
        vars.back().Type = std::move(type);
        vars.back().Init = std::move(init);
    } while (Check(Tok::Ident));
}

// constsection := { ident [':' type] '=' expr ';' }
void Parser::ConstSection(std::vector<ConstDecl>& consts) {
    // The type is optional, and the value is kept as an unevaluated expression tree. A group
    // repeats while an identifier follows.
    do {
        ConstDecl c;
        c.At = Here();
        c.Name = Ident();
        if (Accept(Tok::Colon))
            c.Type = TypeSpec();
        Expect(Tok::Equal);
        c.Value = Expression();
        Expect(Tok::Semicolon);
        consts.push_back(std::move(c));
    } while (Check(Tok::Ident));
}

// routine := heading ';' declarations compound ';'
std::unique_ptr<Routine> Parser::RoutineDecl() {
    // Routines nested in this routine's declarations go into r->Nested. The guard keeps deep
    // nesting of routines from overflowing the stack.
    DepthGuard guard(*this);
    std::unique_ptr<Routine> r = RoutineHeading();
    Expect(Tok::Semicolon);
    Declarations(r->Vars, r->Consts, r->Nested);
    r->Body = CompoundStmt();
    Expect(Tok::Semicolon);
    return r;
}

// heading := ('procedure' | 'function') ident ['(' [params] ')'] [':' type]
std::unique_ptr<Routine> Parser::RoutineHeading() {
    // The keyword is checked before advancing so that IsFunction can be read from it. At is the
    // position of the name, not of the keyword. Empty parentheses are accepted. Only functions
    // read a result type; a ':' after a procedure heading is left for the caller, whose ';' check
    // then fails.
    auto r = std::make_unique<Routine>();
    if (!Check(Tok::KwProcedure) && !Check(Tok::KwFunction))
        FailExpected(ScriptTexts()("ProcedureOrFunction"));
    r->IsFunction = Check(Tok::KwFunction);
    Advance();
    r->At = Here();
    r->Name = Ident();
    if (Accept(Tok::LParen)) {
        if (!Check(Tok::RParen))
            ParamList(r->Params);
        Expect(Tok::RParen);
    }
    if (r->IsFunction) {
        Expect(Tok::Colon);
        r->Result = TypeSpec();
    }
    return r;
}

std::unique_ptr<Routine> Parser::ParseHeading() {
    // The heading is parsed on its own, as in "function F(x: Integer): Integer". The trailing ';'
    // is optional, and nothing may follow.
    std::unique_ptr<Routine> r = RoutineHeading();
    Accept(Tok::Semicolon);
    if (!Check(Tok::EndOfText))
        FailExpected(TokenName(Tok::EndOfText));
    return r;
}

// params := param {';' param}
// param  := ['var' | 'const'] ident {',' ident} [':' type] ['=' expr]
void Parser::ParamList(std::vector<Param>& params) {
    // The var or const mode applies to every name of its group. A group's type is optional, so
    // untyped parameters keep a default TypeRef. Groups are separated by ';'.
    do {
        ParamMode mode = ParamMode::Value;
        if (Accept(Tok::KwVar))
            mode = ParamMode::Var;
        else if (Accept(Tok::KwConst))
            mode = ParamMode::Const;
        size_t first = params.size();
        do {
            Param p;
            p.At = Here();
            p.Name = Ident();
            p.Mode = mode;
            params.push_back(std::move(p));
        } while (Accept(Tok::Comma));
        if (Accept(Tok::Colon)) {
            TypeRef type = TypeSpec();
            // Open arrays such as "array of Integer" pass this check; only arrays with bounds are
            // refused for parameters.
            if (type.IsArray && !type.Bounds.empty())
                Fail(ScriptTexts()("ParameterBoundedArray"));
            for (size_t i = first; i < params.size(); ++i)
                params[i].Type = CopyUnbounded(type);
        }
        if (Accept(Tok::Equal)) {
            // A default value is allowed only when its group has one name.
            if (params.size() - first != 1)
                Fail(ScriptTexts()("DefaultForOne"));
            params.back().Default = Expression();
        }
    } while (Accept(Tok::Semicolon));
}

// type := 'array' ['[' expr '..' expr {',' expr '..' expr} ']'] 'of' type | ident
TypeRef Parser::TypeSpec() {
    // Each bound is parsed with SubExpr(0), which stops at '..' because DotDot is not a binary
    // operator. Several ranges are separated by commas, and the element type recurses under the
    // guard. Any plain identifier is accepted as a type name, so built-in type names are just
    // identifiers here.
    DepthGuard guard(*this);
    TypeRef t;
    t.At = Here();
    if (Accept(Tok::KwArray)) {
        t.IsArray = true;
        if (Accept(Tok::LBracket)) {
            do {
                ExprPtr low = SubExpr(0);
                Expect(Tok::DotDot);
                ExprPtr high = SubExpr(0);
                t.Bounds.emplace_back(std::move(low), std::move(high));
            } while (Accept(Tok::Comma));
            Expect(Tok::RBracket);
        }
        Expect(Tok::KwOf);
        if (Check(Tok::KwConst)) {
            // "array of const": the open argument list of Format and its kin.
            t.Element = std::make_unique<TypeRef>();
            t.Element->Name = QStringLiteral("const");
            t.Element->At = Here();
            Advance();
            return t;
        }
        t.Element = std::make_unique<TypeRef>(TypeSpec());
        return t;
    }
    t.Name = Ident();
    return t;
}

// compound := 'begin' stmtlist 'end'
StmtPtr Parser::CompoundStmt() {
    // The node's position is that of 'begin'.
    StmtPtr s = MakeStmt(StmtKind::Compound, Here());
    Expect(Tok::KwBegin);
    StmtList(s->Body);
    Expect(Tok::KwEnd);
    return s;
}

// stmtlist := statement {';' statement}
void Parser::StmtList(std::vector<StmtPtr>& list) {
    // Empty statements are dropped from the list. So "begin ; end" has an empty Body, and a ';'
    // before 'end' is accepted.
    do {
        StmtPtr s = Statement();
        if (s->Kind != StmtKind::Empty)
            list.push_back(std::move(s));
    } while (Accept(Tok::Semicolon));
}

// statement := compound | if | while | repeat | for | case | try | raise | exit | 'break'
//            | 'continue' | with | simple | <empty>
StmtPtr Parser::Statement() {
    // For tokens that can follow a statement, an Empty node is returned without consuming
    // anything, leaving the closing token to the caller. For break and continue, the kind is read
    // from FCur before Advance.
    DepthGuard guard(*this);
    switch (FCur.Kind) {
        case Tok::KwBegin:
            return CompoundStmt();
        case Tok::KwIf:
            return IfStmt();
        case Tok::KwWhile:
            return WhileStmt();
        case Tok::KwRepeat:
            return RepeatStmt();
        case Tok::KwFor:
            return ForStmt();
        case Tok::KwCase:
            return CaseStmt();
        case Tok::KwTry:
            return TryStmt();
        case Tok::KwRaise:
            return RaiseStmt();
        case Tok::KwExit:
            return ExitStmt();
        case Tok::KwWith:
            return WithStmt();
        case Tok::KwBreak:
        case Tok::KwContinue: {
            StmtPtr s =
                MakeStmt(Check(Tok::KwBreak) ? StmtKind::Break : StmtKind::Continue, Here());
            Advance();
            return s;
        }
        case Tok::EndOfText:
        case Tok::Semicolon:
        case Tok::KwEnd:
        case Tok::KwUntil:
        case Tok::KwElse:
        case Tok::KwExcept:
        case Tok::KwFinally:
            return MakeStmt(StmtKind::Empty, Here());
        default:
            return SimpleStmt();
    }
}

// if := 'if' expr 'then' statement ['else' statement]
StmtPtr Parser::IfStmt() {
    StmtPtr s = MakeStmt(StmtKind::If, Here());
    Advance();
    s->Cond = Expression();
    Expect(Tok::KwThen);
    // The inner Statement takes an 'else' first, so in nested ifs the else binds to the nearest
    // if.
    s->Then = Statement();
    if (Accept(Tok::KwElse))
        s->Else = Statement();
    return s;
}

// while := 'while' expr 'do' statement
StmtPtr Parser::WhileStmt() {
    StmtPtr s = MakeStmt(StmtKind::While, Here());
    Advance();
    s->Cond = Expression();
    Expect(Tok::KwDo);
    s->Then = Statement();
    return s;
}

// repeat := 'repeat' stmtlist 'until' expr
StmtPtr Parser::RepeatStmt() {
    StmtPtr s = MakeStmt(StmtKind::Repeat, Here());
    Advance();
    // The body is a statement list, so repeat needs no begin and end.
    StmtList(s->Body);
    Expect(Tok::KwUntil);
    s->Cond = Expression();
    return s;
}

// for := 'for' ident ':=' expr ('to' | 'downto') expr 'do' statement
StmtPtr Parser::ForStmt() {
    // The loop variable must be a plain identifier, stored as a Name expression. Downto records
    // which direction keyword was used.
    StmtPtr s = MakeStmt(StmtKind::For, Here());
    Advance();
    s->Target = MakeExpr(ExprKind::Name, Here());
    s->Target->Name = Ident();
    Expect(Tok::Assign);
    s->Value = Expression();
    if (Accept(Tok::KwDownto))
        s->Downto = true;
    else
        Expect(Tok::KwTo);
    s->Limit = Expression();
    Expect(Tok::KwDo);
    s->Then = Statement();
    return s;
}

// case := 'case' expr 'of' branch {';' branch} [';'] ['else' stmtlist] 'end'
// branch := label {',' label} ':' statement
StmtPtr Parser::CaseStmt() {
    StmtPtr s = MakeStmt(StmtKind::Case, Here());
    Advance();
    s->Cond = Expression();
    Expect(Tok::KwOf);
    // Branches run until else or end, and a ';' after the last branch is allowed. Without a ';'
    // the loop stops, so else or end must come next: "case x of 1: a else b end" parses. The else
    // part is a statement list kept in Body.
    while (!Check(Tok::KwElse) && !Check(Tok::KwEnd)) {
        CaseBranch branch;
        do
            branch.Labels.push_back(CaseLabel());
        while (Accept(Tok::Comma));
        Expect(Tok::Colon);
        branch.Body = Statement();
        s->Branches.push_back(std::move(branch));
        if (!Accept(Tok::Semicolon))
            break;
    }
    if (Accept(Tok::KwElse))
        StmtList(s->Body);
    Expect(Tok::KwEnd);
    return s;
}

// label := expr ['..' expr]
ExprPtr Parser::CaseLabel() {
    ExprPtr low = Expression();
    if (!Check(Tok::DotDot))
        return low;
    // The Range node is positioned at the '..' token; low and high become its Left and Right.
    ExprPtr range = MakeExpr(ExprKind::Range, Here());
    Advance();
    range->Left = std::move(low);
    range->Right = Expression();
    return range;
}

// try := 'try' stmtlist ('except' stmtlist | 'finally' stmtlist) 'end'
StmtPtr Parser::TryStmt() {
    // The kind starts as TryExcept and switches to TryFinally. Handler holds either part.
    StmtPtr s = MakeStmt(StmtKind::TryExcept, Here());
    Advance();
    StmtList(s->Body);
    if (Accept(Tok::KwFinally))
        s->Kind = StmtKind::TryFinally;
    else
        Expect(Tok::KwExcept);
    StmtList(s->Handler);
    Expect(Tok::KwEnd);
    return s;
}

// raise := 'raise' [expr]
StmtPtr Parser::RaiseStmt() {
    StmtPtr s = MakeStmt(StmtKind::Raise, Here());
    Advance();
    // A bare raise is taken when the next token can end a statement; Value then stays empty.
    if (!Check(Tok::Semicolon) && !Check(Tok::KwEnd) && !Check(Tok::KwElse) &&
        !Check(Tok::KwUntil) && !Check(Tok::KwExcept) && !Check(Tok::KwFinally))
        s->Value = Expression();
    return s;
}

// exit := 'exit' ['(' [expr] ')']
StmtPtr Parser::ExitStmt() {
    StmtPtr s = MakeStmt(StmtKind::Exit, Here());
    // "exit", "exit()" and "exit(x)" are all accepted. Only the last sets Value.
    Advance();
    if (Accept(Tok::LParen)) {
        if (!Check(Tok::RParen))
            s->Value = Expression();
        Expect(Tok::RParen);
    }
    return s;
}

// with := 'with' expr {',' expr} 'do' statement
StmtPtr Parser::WithStmt() {
    StmtPtr s = MakeStmt(StmtKind::With, Here());
    Advance();
    // Several expressions may precede 'do'. They are kept in order in Args.
    do
        s->Args.push_back(Expression());
    while (Accept(Tok::Comma));
    Expect(Tok::KwDo);
    s->Then = Statement();
    return s;
}

// simple := designator [':=' expr]
StmtPtr Parser::SimpleStmt() {
    Pos at = Here();
    // Primary reads the whole designator, postfix included. Only name, member, index and call
    // forms make a statement. A literal, data reference, set or parenthesised operation is
    // rejected at the statement's start position.
    ExprPtr target = Primary();
    switch (target->Kind) {
        case ExprKind::Name:
        case ExprKind::Member:
        case ExprKind::Index:
        case ExprKind::Call:
            break;
        default:
            throw EScriptError(ScriptTexts()("StatementExpected"), at.Line, at.Column,
                               FLexer.Source().mid(at.Offset, at.Length));
    }
    if (Accept(Tok::Assign)) {
        // A parenthesised call cannot be assigned to. A bare name can, because it remains a Name
        // node.
        if (target->Kind == ExprKind::Call)
            Fail(ScriptTexts()("AssignToCall"));
        StmtPtr s = MakeStmt(StmtKind::Assign, at);
        s->Target = std::move(target);
        s->Value = Expression();
        return s;
    }
    // '=' after a designator is reported as a missing ":=". Otherwise it would surface later as an
    // unexpected token.
    if (Check(Tok::Equal))
        FailExpected(QStringLiteral("\":=\""));
    // A designator with no assignment becomes a call statement. A bare "Proc;" is therefore a Call
    // statement holding a Name expression.
    StmtPtr s = MakeStmt(StmtKind::Call, at);
    s->Value = std::move(target);
    return s;
}

// expr := subexpr(0)
ExprPtr Parser::Expression() {
    return SubExpr(0);
}

// subexpr := (unop subexpr(unary) | primary) {binop subexpr(priority)}
//   where binop has a left priority greater than limit
ExprPtr Parser::SubExpr(int limit) {
    // Binary operators are handled by precedence climbing. For "a + b * c": '+' has Left 2 > 0, so
    // its right side is SubExpr(2); there '*' has Left 3 > 2 and takes c, giving a + (b * c).
    DepthGuard guard(*this);
    ExprPtr left;
    if (Check(Tok::KwNot) || Check(Tok::Minus) || Check(Tok::Plus)) {
        left = MakeExpr(ExprKind::Unary, Here());
        left->Op = FCur.Kind;
        Advance();
        // The operand is parsed with limit 4, so it takes only a primary (or another unary) and
        // leaves any binary operator to this loop.
        left->Left = SubExpr(UnaryPriority);
    } else {
        left = Primary();
    }
    for (;;) {
        Priority p = BinaryPriority(FCur.Kind);
        if (p.Left <= limit)
            return left;
        ExprPtr bin = MakeExpr(ExprKind::Binary, Here());
        bin->Op = FCur.Kind;
        Advance();
        bin->Left = std::move(left);
        bin->Right = SubExpr(p.Right);
        left = std::move(bin);
    }
}

// primary := number | string | 'nil' | ident | '(' expr ')' | set, then postfix
ExprPtr Parser::Primary() {
    DepthGuard guard(*this);
    Pos at = Here();
    switch (FCur.Kind) {
        case Tok::IntNumber:
        case Tok::FloatNumber:
        case Tok::String: {
            ExprPtr e = MakeExpr(ExprKind::Literal, at);
            try {
                // Conversion errors from LiteralValue, such as an oversized number or a bad #code,
                // are rethrown as script errors at the literal's token.
                e->Value = LiteralValue(FCur.Kind, FLexer.Text(FCur));
            } catch (const platform::EConvertError& error) {
                Fail(error.Message());
            }
            Advance();
            return Postfix(std::move(e));
        }
        case Tok::KwNil: {
            // nil gets no postfix.
            ExprPtr e = MakeExpr(ExprKind::Literal, at);
            e->Value = platform::Variant::Null();
            Advance();
            return e;
        }
        case Tok::Ident: {
            ExprPtr e = MakeExpr(ExprKind::Name, at);
            e->Name = Ident();
            return Postfix(std::move(e));
        }
        case Tok::LParen: {
            Advance();
            ExprPtr e = Expression();
            Expect(Tok::RParen);
            return Postfix(std::move(e));
        }
        case Tok::LBracket:
            return SetLiteral();
        case Tok::DataRef: {
            ExprPtr e = MakeExpr(ExprKind::DataRef, at);
            SplitDataRef(FLexer.Text(FCur), *e);
            Advance();
            return Postfix(std::move(e));
        }
        default:
            // FailExpected throws, so control never leaves the switch without a value.
            FailExpected(ScriptTexts()("Expression"));
    }
}

// postfix := { '.' ident | '[' exprlist ']' | '(' [exprlist] ')' }
ExprPtr Parser::Postfix(ExprPtr base) {
    for (;;) {
        Pos at = Here();
        if (Accept(Tok::Dot)) {
            // A quoted name after a bare identifier forms a data reference, the same as
            // <Dataset."Field">. Value holds the field without its quotes.
            if (Check(Tok::QuotedName) && base->Kind == ExprKind::Name) {
                // Dataset."Field", the bare form of <Dataset."Field">.
                ExprPtr e = MakeExpr(ExprKind::DataRef, base->At);
                e->Name = base->Name;
                const QStringView quoted = FLexer.Text(FCur);
                e->Value = platform::Variant(quoted.mid(1, quoted.size() - 2).toString());
                Advance();
                base = std::move(e);
                continue;
            }
            // A member node is positioned at the member name; Left holds the object it is taken
            // from.
            ExprPtr e = MakeExpr(ExprKind::Member, Here());
            e->Name = Ident();
            e->Left = std::move(base);
            base = std::move(e);
        } else if (Accept(Tok::LBracket)) {
            ExprPtr e = MakeExpr(ExprKind::Index, at);
            e->Left = std::move(base);
            ExprList(e->Args, Tok::RBracket);
            // Empty brackets are refused, so "a[]" reports a missing index.
            if (e->Args.empty())
                FailExpected(ScriptTexts()("Index"));
            base = std::move(e);
        } else if (Check(Tok::LParen) &&
                   (base->Kind == ExprKind::Name || base->Kind == ExprKind::Member)) {
            Advance();
            ExprPtr e = MakeExpr(ExprKind::Call, base->At);
            e->Left = std::move(base);
            e->Parenthesized = true;
            ExprList(e->Args, Tok::RParen);
            base = std::move(e);
        } else {
            return base;
        }
    }
}

// set := '[' [element {',' element}] ']'   element := expr ['..' expr]
ExprPtr Parser::SetLiteral() {
    // Elements use the case-label grammar, so "[1..3, 5]" holds a Range node and a single value.
    // Empty brackets give an empty set.
    ExprPtr set = MakeExpr(ExprKind::SetLiteral, Here());
    Expect(Tok::LBracket);
    if (!Check(Tok::RBracket)) {
        do
            set->Args.push_back(CaseLabel());
        while (Accept(Tok::Comma));
    }
    Expect(Tok::RBracket);
    return set;
}

// exprlist := [expr {',' expr}] closer   (the opener is already taken)
void Parser::ExprList(std::vector<ExprPtr>& list, Tok closer) {
    // The list may be empty, and the closing token is consumed here.
    if (!Check(closer)) {
        do
            list.push_back(Expression());
        while (Accept(Tok::Comma));
    }
    Expect(closer);
}

}  // namespace script
