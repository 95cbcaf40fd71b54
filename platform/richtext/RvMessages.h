/*
 * Inline functions that build the layer's Chinese texts, so the header can be included from
 * several sources without a source file of its own. Variable parts come in as arguments and take
 * the place of %1.
 */
#pragma once
// The rich-text layer's own texts: errors of the file format and of saving, the captions and
// hints of the shared actions.
#include <QString>

namespace rvmsg {

inline QString NotRvf() {
  return QStringLiteral("文件不是Rvf文档，无法打开。");
}
inline QString FutureVersion(int v) {
  return QStringLiteral("文档的格式版本（%1）比本程序新，请使用新版程序打开。").arg(v);
}
// The reason lands in brackets in mid-sentence, so it should be a short phrase without a full
// stop: BadChecksum() gives "Rvf文档已损坏（校验值不符），无法打开。"
inline QString Damaged(const QString& why) {
  return QStringLiteral("Rvf文档已损坏（%1），无法打开。").arg(why);
}
// This text and those down to BadStructure are bare phrases that fit the brackets of Damaged.
inline QString Truncated() {
  return QStringLiteral("文件不完整");
}
inline QString BadChecksum() {
  return QStringLiteral("校验值不符");
}
inline QString BadPicture() {
  return QStringLiteral("图片数据无效");
}
inline QString TooLarge() {
  return QStringLiteral("尺寸超出范围");
}
inline QString BadReference() {
  return QStringLiteral("样式或图片编号无效");
}
inline QString BadStructure() {
  return QStringLiteral("结构无效");
}
inline QString CannotRead(const QString& path) {
  return QStringLiteral("无法读取文件“%1”。").arg(path);
}
// RvExportHtml uses this for a picture as well as for the page, so path names the file that
// failed.
inline QString CannotWrite(const QString& path) {
  return QStringLiteral("无法保存文件“%1”。").arg(path);
}
inline QString NotOverFailedLoad(const QString& path) {
  return QStringLiteral("文件“%1”未能正确打开，不能用当前文档覆盖它。请另存为其他文件。").arg(path);
}
inline QString UnsupportedPicture() {
  return QStringLiteral("只能插入GIF或PNG格式的图片。");
}
inline QString ProtectedText() {
  return QStringLiteral("章节标题受保护，不能修改。");
}

inline QString SaveAsTitle() {
  return QStringLiteral("保存文档到磁盘");
}
// Qt's file dialogs read the patterns from the ASCII brackets, separated by spaces; full-width
// brackets would not work.
inline QString RvfFilter() {
  return QStringLiteral("Rvf文档 (*.rvf)");
}
inline QString HtmlFilter() {
  return QStringLiteral("HTML文件 (*.htm *.html)");
}
inline QString PictureFilter() {
  return QStringLiteral("图片 (*.png *.gif)");
}
inline QString SaveQuestion(const QString& name) {
  return QStringLiteral("文档“%1”已修改，是否保存？").arg(name);
}
inline QString Untitled() {
  return QStringLiteral("未命名.rvf");
}
inline QString Caption() {
  return QStringLiteral("提示");
}
inline QString NotFound(const QString& what) {
  return QStringLiteral("找不到“%1”。").arg(what);
}
inline QString Replaced(int n) {
  return QStringLiteral("已替换%1处。").arg(n);
}

}  // namespace rvmsg
