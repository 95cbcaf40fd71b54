#pragma once
// The daily log files of the programs: one line per event, "yyyy-MM-dd HH:mm:ss.zzz" + "====" +
// tag + ":" + text + CR LF in code page 936, in folder + "logs/" + prefix + "yyyyMMdd" + ".log".
// Here in the operating-system layer so that libraries below the foundation (the Office converter)
// write the same lines into the same files as the programs.
#include <QByteArray>
#include <QDateTime>
#include <QString>

QByteArray DailyLogLine(const QDateTime& when, const QString& tag, const QString& text);

// Appends a line; never fails visibly (a folder or file that cannot be written loses the line). The
// folder "logs" is made one level deep only: a missing program folder is not created behind the
// caller's back. Lines from several threads stay whole.
void AppendToDailyLog(const QString& folder, const QString& prefix, const QString& tag, const QString& text);

// The running program's own folder, with a trailing "/" ("" before the application object exists).
QString DailyLogProgramFolder();
