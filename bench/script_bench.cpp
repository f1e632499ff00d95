// The Pascal script engine against embedded Lua 5.4 on the same programs (bench/pascal and
// bench/lua): an integer loop, string building with cut, search and concatenation, one long text
// grown a million times (the piece in a variable, and the call written on the right side), a
// million calls of a small recursive function, a million calls of a procedure that sets a host
// object's property, and a million evaluations of a text object's expression over a data field.
// Each program is compiled once; only the runs are timed. Both languages must compute the same
// result, or the benchmark reports an error.
#include "reportengine/script/Script.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <QObject>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstring>
#include <memory>
#include <string>

namespace {

QString ProgramText(const char* relative) {
    QFile file(QStringLiteral(VELLUMAR_SOURCE_DIR "/bench/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The results both languages must reach.
const struct {
    const char* Name;
    int64_t Expected;
} Programs[] = {{"int_loop", 16666667},        {"string_build", 2600000},
                {"fib_calls", 317811},         {"string_grow_var", 2890000},
                {"string_grow_call", 2890000}, {"host_property", 101}};

// The host object of host_property: a text's colour, as report objects declare it.
class Memo : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color MEMBER Color)

public:
    int Color = 0;
};

// Lua reaches the same object through two C functions, as a host binding would.
int LuaSetColor(lua_State* L) {
    static_cast<Memo*>(lua_touserdata(L, 1))->Color = int(luaL_checkinteger(L, 2));
    return 0;
}
int LuaGetColor(lua_State* L) {
    lua_pushinteger(L, static_cast<Memo*>(lua_touserdata(L, 1))->Color);
    return 1;
}

void Pascal(benchmark::State& state, int program) {
    const auto& p = Programs[program];
    script::Script script;
    Memo memo;
    script.AddObject(QStringLiteral("Memo"), &memo);
    try {
        script.Compile(ProgramText((std::string("pascal/") + p.Name + ".pas").c_str()));
    } catch (const script::EScriptError& e) {
        state.SkipWithError(e.Message().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        script.Run();
        if (script.Global("Total").ToInt64() != p.Expected) {
            state.SkipWithError("wrong result");
            return;
        }
    }
}

void Lua(benchmark::State& state, int program) {
    const auto& p = Programs[program];
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    Memo memo;
    lua_register(L.get(), "set_color", LuaSetColor);
    lua_register(L.get(), "get_color", LuaGetColor);
    lua_pushlightuserdata(L.get(), &memo);
    lua_setglobal(L.get(), "memo");
    const std::string source =
        ProgramText((std::string("lua/") + p.Name + ".lua").c_str()).toStdString();
    if (source.empty() || luaL_loadstring(L.get(), source.c_str()) != LUA_OK) {
        state.SkipWithError("the Lua program does not load");
        return;
    }
    const int chunk = luaL_ref(L.get(), LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L.get(), LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(L.get(), 0, 1, 0) != LUA_OK || lua_tointeger(L.get(), -1) != p.Expected) {
            state.SkipWithError("wrong result");
            return;
        }
        lua_pop(L.get(), 1);
    }
}

// A text object's expression over a row's field (the text [<Q."Amount"> * 1.2]), evaluated a
// million times and formatted as the text shows it: Script::Evaluate with the data resolver serving
// Q."Amount", against a Lua chunk reading the field through a C function. Both sum the lengths of
// the texts.
constexpr int Rows = 1000000;
constexpr int64_t ExpectedChars = 9074077;

QString Shown(double value) {
    return QString::number(value, 'f', 2);
}

void PascalExpression(benchmark::State& state) {
    script::Script script;
    int row = 0;
    const QString dataset = QStringLiteral("Q"), field = QStringLiteral("Amount");
    script.SetDataResolver([&](const QString& name, const QString& f, platform::Variant& value) {
        if (name.compare(dataset, Qt::CaseInsensitive) != 0 ||
            f.compare(field, Qt::CaseInsensitive) != 0)
            return false;
        value = platform::Variant(row);
        return true;
    });
    const QString expression = QStringLiteral("<Q.\"Amount\"> * 1.2");
    for (auto _ : state) {
        int64_t chars = 0;
        for (row = 1; row <= Rows; ++row)
            chars += Shown(script.Evaluate(expression).ToDouble()).size();
        if (chars != ExpectedChars) {
            state.SkipWithError("wrong result");
            return;
        }
    }
}

int LuaField(lua_State* L) {
    if (std::strcmp(luaL_checkstring(L, 1), "Q") != 0 ||
        std::strcmp(luaL_checkstring(L, 2), "Amount") != 0)
        return luaL_error(L, "unknown field");
    lua_pushinteger(L, *static_cast<int*>(lua_touserdata(L, lua_upvalueindex(1))));
    return 1;
}

void LuaExpression(benchmark::State& state) {
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    int row = 0;
    lua_pushlightuserdata(L.get(), &row);
    lua_pushcclosure(L.get(), LuaField, 1);
    lua_setglobal(L.get(), "field");
    if (luaL_loadstring(L.get(), "return field(\"Q\", \"Amount\") * 1.2") != LUA_OK) {
        state.SkipWithError("the Lua expression does not load");
        return;
    }
    const int chunk = luaL_ref(L.get(), LUA_REGISTRYINDEX);
    for (auto _ : state) {
        int64_t chars = 0;
        for (row = 1; row <= Rows; ++row) {
            lua_rawgeti(L.get(), LUA_REGISTRYINDEX, chunk);
            if (lua_pcall(L.get(), 0, 1, 0) != LUA_OK) {
                state.SkipWithError("the Lua expression fails");
                return;
            }
            chars += Shown(lua_tonumber(L.get(), -1)).size();
            lua_pop(L.get(), 1);
        }
        if (chars != ExpectedChars) {
            state.SkipWithError("wrong result");
            return;
        }
    }
}

}  // namespace

BENCHMARK_CAPTURE(Pascal, int_loop, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Lua, int_loop, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pascal, string_build, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Lua, string_build, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pascal, fib_calls, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Lua, fib_calls, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pascal, string_grow_var, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Lua, string_grow_var, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pascal, string_grow_call, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Lua, string_grow_call, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pascal, host_property, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Lua, host_property, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(PascalExpression)->Name("Pascal/expression")->Unit(benchmark::kMillisecond);
BENCHMARK(LuaExpression)->Name("Lua/expression")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

#include "script_bench.moc"
