#pragma once
// The widget half of the local cache and the data module: the tree and combo-box fills (members of
// TIDataCache declared in uDataCache.h) and the message boxes of the database connection.
#include <QMetaType>

#include "CommonIntf.h"
#include "uDataCache.h"

Q_DECLARE_METATYPE(CatalogInfo)

// Routes the data module's connection messages ("未找到数据文件..." and "数据文件RuvDB.abs无法打开！...")
// to MsgError. The program calls it before it creates DataModuleMain.
void InstallDataModuleMessages();

// The CatalogInfo a tree item or combo-box entry of the fills carries.
CatalogInfo CatalogInfoOf(const QVariant& data);
