// Fuzz target for report scripts: the tokenizer over the raw text, then the parser, the binder
// and the compilation step with the standard library, then a short run of the compiled program
// and of the text as an expression. Any input must end in a result or an EScriptError. The run is
// bounded by a statement budget and a call depth; a text grown past what the allocator grants
// fails the run with bad_alloc (a script may ask for any amount of memory, which is no fault of
// the engine's).
#include <cstddef>
#include <cstdint>
#include <new>

#include "reportengine/script/Lexer.h"
#include "reportengine/script/Parser.h"
#include "reportengine/script/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // The pure scanner must make progress on any text.
    QStringView rest(text);
    while (!rest.isEmpty()) {
        const script::ScannedToken t = script::ScanToken(rest);
        if (t.Length <= 0 || t.Length > rest.size())
            __builtin_trap();
        rest = rest.mid(t.Length);
    }
    script::Script compiled;
    compiled.SetStatementBudget(5000);
    compiled.SetMaxCallDepth(40);
    compiled.SetDataResolver(
        [](const QString&, const QString& field, platform::Variant& value) {
            value = field.isNull() ? platform::Variant(7) : platform::Variant(QStringLiteral("x"));
            return true;
        });
    try {
        compiled.Compile(text);
        compiled.Run();
    } catch (const script::EScriptError&) {
    } catch (const std::bad_alloc&) {
    }
    try {
        script::Parser(text).ParseExpression();
        compiled.Evaluate(text);
    } catch (const script::EScriptError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

// Memory a script asks for beyond this fails the allocation instead of stopping the fuzzer.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=128";
}
