#pragma once
// What a program that shows the viewers sets before its application object: one shared OpenGL
// context for WebEngine, the Flash player's URL scheme, and no Chromium sandbox when it runs as root
// (the sandbox cannot start there).
void PrepareViewersBeforeApplication();

// The private scheme that serves the Flash player page, Ruffle's files and the movie.
inline constexpr char kFlashScheme[] = "qovflash";
void RegisterFlashScheme();
