#pragma once
// The seam of the programs korrix starts (what WinExec did for the design): one program
// run with its arguments, its end told back on the caller's thread.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// What tells a program's end: ok when it ran and ended by itself with status 0.
using ProgramDone = std::function<void(bool ok)>;

// Starts program (a full path, never looked up in PATH) with arguments, each handed over as
// it is (no shell), and returns at once. done runs once on context's thread when the program
// ends or could not start (ok false); never after context is gone, and the program is then
// left to end by itself.
void RunProgram(const QString& program, const QStringList& arguments, QObject* context, ProgramDone done);

} // namespace platform
