// The product's own registration with Discord: the application the presence shows
// under, and where its button leads. The README lists both values.
#pragma once

inline constexpr const char* kDiscordApplicationId = "1318409272512335872";
inline constexpr const char* kDiscordDownloadUrl = "https://zarnclient.net/download";
