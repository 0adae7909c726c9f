// Parts of the weather pictures, painted into a cell one over the other:
// clouds at the top, what falls from them below.
#pragma once

#include <string_view>

namespace art {

// A white cloud, 13 x 6, for the top of a cell at (1, 1).
inline constexpr std::string_view cloud = R"(
.....www.....
...wwwwwwww..
..wwwwwwwwww.
.wwwwwwwwwwww
wwwwwwwwwwwww
.sssssssssss.
)";

// A storm cloud, the same shape in greys.
inline constexpr std::string_view darkCloud = R"(
.....sss.....
...ssssssss..
..ssssssssss.
.ssssssssssss
sssssssssssss
.SSSSSSSSSSS.
)";

// The sun filling a cell.
inline constexpr std::string_view sun = R"(
...............
.......y.......
..y....y....y..
...y.......y...
.....yyyyy.....
....yyyyyyy....
....yyyyyyo....
.yy.yyyyyyo.yy.
....yyyyyyo....
....yyyyooo....
.....ooooo.....
...y.......y...
..y....y....y..
.......y.......
)";

// A small sun, 9 x 9, peeking out from behind a cloud.
inline constexpr std::string_view smallSun = R"(
....y....
.y.....y.
...yyy...
..yyyyy..
y.yyyyy.y
..yyyyy..
...yyy...
.y.....y.
....y....
)";

// Falling from a cloud, 13 x 5, for (1, 8) below it.
inline constexpr std::string_view rainStreaks = R"(
....b...b...b
...b...b...b.
..b...b...b..
.b...b...b...
)";

inline constexpr std::string_view drizzleDots = R"(
..b...b...b..
.............
b...b...b...b
.............
..b...b...b..
)";

inline constexpr std::string_view hailStones = R"(
.ww...ww...ww
.ww...ww...ww
.............
....ww...ww..
....ww...ww..
)";

inline constexpr std::string_view snowFlakes = R"(
.w.....w.....
www...www....
.w.....w.....
....w.....w..
...www...www.
....w.....w..
)";

// Rain and ice crystals.
inline constexpr std::string_view freezingRain = R"(
..b...c...b..
.b...ccc.b...
b.....c.b....
....b.....c..
...b.....ccc.
)";

// Rain and ice pellets.
inline constexpr std::string_view sleetMix = R"(
..b...w...b..
.b.......b...
b.......b....
....b.w......
...b.....w...
)";

inline constexpr std::string_view smallBolt = R"(
...yyy.
..yyy..
.yyyyy.
...yy..
..yy...
..y....
)";

}  // namespace art
