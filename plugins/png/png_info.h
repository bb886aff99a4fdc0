// The png plug-in's description: its GetPluginInfo index-1 text and about box.
#pragma once

inline constexpr char kPngDescription[] = "PNG Comment Plug-In ver.1.00 (C) Tessane project";
