#pragma once

struct lua_State;

/// Sets the global table `qdLuaBinding`, through which scripts call the web API, and the globals `swig_type` and
/// `swig_equals`. Leaves the stack as it was. For the kit's interpreter only.
extern "C" int luaopen_qdLuaBinding(lua_State* lua);
