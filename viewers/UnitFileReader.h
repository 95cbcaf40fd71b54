#pragma once
// The viewer factory: which viewer opens a file-type code, and the create, save and close routine
// of each viewer. The preview host, the student screen and the offline player all open their
// viewers here, so that a file type opens the same way everywhere.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "CommonIntf_Ruv.h"

enum class TViewerKind { None, Text, Word, Excel, PowerPoint, Html, Flash, Player, Pdf, Picture, Rvf };

// The viewer of a file-type code (GetKnownExtIndex); None for archives, programs, the "MUSIC" and
// "MOVIE" folders and codes outside the table.
TViewerKind ViewerKindOf(int fileType);

// One viewer's routines. create returns the shown viewer or nothing (a refused ending, an open that
// failed); save is empty for the read-only viewers; close releases what the viewer holds and frees it.
struct TViewerRoutines {
  QWidget* (*create)(QWidget* parent, const QString& fileName, bool readOnly) = nullptr;
  bool (*save)(QWidget* viewer, int saveType, const QString& newName) = nullptr;
  void (*close)(QWidget* viewer) = nullptr;
};

// The routines of a viewer kind; all empty for None and for viewers that have not joined yet.
const TViewerRoutines& ViewerRoutines(TViewerKind kind);

// Save types of the save routines.
inline constexpr int kSaveInPlace = 1;
inline constexpr int kSaveAsNew = 2;

// The factory's routines by name, as the callers know them.
QWidget* CreateTXTReader(QWidget* parent, const QString& fileName, bool readOnly);
bool SaveTXTReader(QWidget* viewer, int saveType, const QString& newName);
void CloseTXTReader(QWidget* viewer);
QWidget* CreatePDFReader(QWidget* parent, const QString& fileName, bool readOnly);
void ClosePDFReader(QWidget* viewer);
QWidget* CreatePicReader(QWidget* parent, const QString& fileName, bool readOnly);
void ClosePicReader(QWidget* viewer);
QWidget* CreateHTMLReader(QWidget* parent, const QString& fileName, bool readOnly);
void CloseHTMLReader(QWidget* viewer);
QWidget* CreateFlashReader(QWidget* parent, const QString& fileName, bool readOnly);
void CloseFlashReader(QWidget* viewer);
QWidget* CreatePlayerReader(QWidget* parent, const QString& fileName, bool readOnly);
void ClosePlayerReader(QWidget* viewer);
QWidget* CreateWordReader(QWidget* parent, const QString& fileName, bool readOnly);
QWidget* CreateExcelReader(QWidget* parent, const QString& fileName, bool readOnly);
QWidget* CreatePPTReader(QWidget* parent, const QString& fileName, bool readOnly);
bool SaveOfficeReader(QWidget* viewer, int saveType, const QString& newName);
void CloseOfficeReader(QWidget* viewer);
// Starts the Office converter ahead of need when one of these resources is an Office document, so
// that its first preview does not wait for LibreOffice to start.
void WarmUpOfficeReader(const lTask& resources);
QWidget* CreateRvfReader(QWidget* parent, const QString& fileName, bool readOnly);
void CloseRvfReader(QWidget* viewer);
