// Maths functions of report scripts beyond the basic ones in StdLib.cpp: powers, bounds, rounding
// toward infinity, random numbers.
#include "reportengine/script/Library.h"
#include "reportengine/script/ScriptTexts.h"
#include "reportengine/script/StdLibParts.h"
#include "reportengine/script/VarOps.h"

#include <QDateTime>
#include <cmath>
#include <random>

namespace script::stdlib {

using platform::Variant;

namespace {

// Each thread has its own sequence; it starts from the same seed until Randomize, so a script
// without Randomize repeats its numbers.
std::mt19937_64& Generator() {
    // thread_local: Randomize reseeds only the calling thread's generator.
    thread_local std::mt19937_64 generator(0);
    return generator;
}

// The script error for a result that is not a finite number.
[[noreturn]] void InvalidFloat() {
    throw EScriptRuntime(ScriptTexts()("FloatingPoint"));
}

// Power and Tan pass through here, so Power(0, -1) or a NaN result fails instead of returning INF
// or NAN.
double Checked(double result) {
    if (!std::isfinite(result))
        InvalidFloat();
    return result;
}

// Each entry gives the script declaration, the group, the description shown to users and the body;
// AddMathFunctions registers them.
const Entry Entries[] = {
    {"function Random(Range: Variant = nil): Variant", Math,
     "Случайное число: без параметра - от 0 до 1, иначе целое от 0 до Range - 1",
     [](Script&, Args& a) {
         // nil or unassigned gives a double in [0, 1).
         if (a[0].IsNullOrEmpty())
             return Variant(std::generate_canonical<double, 53>(Generator()));
         const int64_t range = a[0].ToInt64();
         // Range 0 gives 0, since the distribution below would have no values.
         if (range == 0)
             return Variant(int64_t(0));
         // A negative Range picks from 0 to -Range - 1 and negates, so Random(-5) yields -4 to 0.
         std::uniform_int_distribution<int64_t> pick(0, std::abs(range) - 1);
         const int64_t v = pick(Generator());
         return Variant(range > 0 ? v : -v);
     }},
    {"procedure Randomize", Math, "Новая последовательность случайных чисел",
     [](Script&, Args&) {
         // Mixes the clock in milliseconds with std::random_device.
         Generator().seed(uint64_t(QDateTime::currentMSecsSinceEpoch()) ^ std::random_device{}());
         return Variant();
     }},
    {"function Max(A, B: Variant): Variant", Math, "Большее из двух чисел",
     [](Script&, Args& a) { return VarCompare(a[0], a[1]) >= 0 ? a[0] : a[1]; }},
    {"function Min(A, B: Variant): Variant", Math, "Меньшее из двух чисел",
     [](Script&, Args& a) { return VarCompare(a[0], a[1]) <= 0 ? a[0] : a[1]; }},
    {"function Power(Base, Exponent: Extended): Extended", Math, "Степень числа",
     [](Script&, Args& a) { return Variant(Checked(std::pow(a[0].ToDouble(), a[1].ToDouble()))); }},
    {"function Sqr(X: Variant): Variant", Math, "Квадрат числа",
     [](Script&, Args& a) { return BinaryOp(Tok::Star, a[0], a[0]); }},
    {"function Odd(X: Int64): Boolean", Math, "Число нечётное",
     [](Script&, Args& a) { return Variant(a[0].ToInt64() % 2 != 0); }},
    {"function Ceil(X: Extended): Int64", Math, "Наименьшее целое, не меньшее числа",
     [](Script&, Args& a) { return Variant(FloatToInt64(std::ceil(a[0].ToDouble()))); }},
    {"function Floor(X: Extended): Int64", Math, "Наибольшее целое, не большее числа",
     [](Script&, Args& a) { return Variant(FloatToInt64(std::floor(a[0].ToDouble()))); }},
    {"function Tan(X: Extended): Extended", Math, "Тангенс",
     [](Script&, Args& a) { return Variant(Checked(std::tan(a[0].ToDouble()))); }},
};

}  // namespace

// Ceil and Floor go through here: NaN fails as a float error, values outside Int64 as an overflow;
// -2^63 itself fits.
int64_t FloatToInt64(double value) {
    if (std::isnan(value))
        InvalidFloat();
    // 2^63 is the first double past the Int64 range.
    if (value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        throw EScriptRuntime(ScriptTexts()("IntegerOverflow"));
    // The cast truncates toward zero; Ceil and Floor pass whole numbers already.
    return int64_t(value);
}

void AddMathFunctions(FunctionLibrary& library) {
    Register(library, Entries);
}

}  // namespace script::stdlib
