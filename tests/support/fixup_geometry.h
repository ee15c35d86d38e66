// Small geometry files in the vendor's published format, written here (no vendor
// file), whose converted layers need the fix-ups: an allay-like figure hung from a
// nested root bone and a swirl of two rings.
#pragma once

#include <string>

inline std::string fixup_geometry_file(const std::string& id, const std::string& bones) {
    return R"({"format_version":"1.12.0","minecraft:geometry":[{"description":{"identifier":")" + id +
           R"(","texture_width":32,"texture_height":32},"bones":[)" + bones + "]}]}";
}

// Body and head under a bone "root" (the head hung from the body, as the vendor does),
// a wing under the body.
inline std::string fixup_allay_geometry() {
    return fixup_geometry_file(
        "geometry.allay",
        R"({"name":"root","pivot":[0,1,0]},)"
        R"({"name":"body","parent":"root","pivot":[0,5,0],)"
        R"("cubes":[{"origin":[-1.5,0,-1],"size":[3,4,2],"uv":[0,10]}]},)"
        R"({"name":"head","parent":"body","pivot":[0,4,0],)"
        R"("cubes":[{"origin":[-2.5,4,-2.5],"size":[5,5,5],"uv":[0,0]}]},)"
        R"({"name":"right_wing","parent":"body","pivot":[-0.5,4,1],)"
        R"("cubes":[{"origin":[-0.5,0,1],"size":[0,5,8],"uv":[16,14]}]})");
}

// Two rings, each a bone of its own.
inline std::string fixup_swirl_geometry() {
    return fixup_geometry_file(
        "geometry.swirl",
        R"({"name":"box0","pivot":[0,24,0],"cubes":[{"origin":[-8,-8,-8],"size":[16,32,16],"uv":[0,0]}]},)"
        R"({"name":"box1","pivot":[0,24,0],"cubes":[{"origin":[-8,-8,-8],"size":[16,32,16],"uv":[0,0]}]})");
}
