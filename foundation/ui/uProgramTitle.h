#pragma once
// The program's own title ("在线Orvanta", the player's caption) for the boxes that name the program.
// Kept here and not as Qt's application display name: on X11 Qt adds that name to every title bar,
// so a box captioned "提示" would read "提示 — 在线Orvanta".
#include <QString>

void SetProgramTitle(const QString& title);
QString ProgramTitle();
