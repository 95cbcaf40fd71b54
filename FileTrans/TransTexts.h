#pragma once
// The transfer client's own texts: the error texts that reach the entry points' error buffers and
// the failure notices of a running transfer.
#include <QString>

namespace TransText {

// The entry point's start wait ran out.
inline const QString kStartTimeout = QStringLiteral("链接服务器超时");
// The connection to the file server timed out.
inline const QString kConnectTimeout = QStringLiteral("连接服务器超时");
inline const QString kConnectionLost = QStringLiteral("与文件服务器的连接已断开");
inline const QString kServerIdle = QStringLiteral("文件服务器长时间无响应，传输已中断");
inline const QString kRefused = QStringLiteral("文件服务器拒绝了请求，错误代码：");
inline const QString kBadDigest = QStringLiteral("收到的数据帧校验失败");
inline const QString kBadLength = QStringLiteral("收到的数据帧长度无效");
inline const QString kBadBody = QStringLiteral("收到的数据帧内容无法解析：");
inline const QString kBlockOutside = QStringLiteral("文件服务器发送的数据超出了文件范围");
inline const QString kIncomplete = QStringLiteral("下载的文件不完整");
// An upload's server holds another size than the file's, or says it does.
inline const QString kServerSizeWrong = QStringLiteral("文件服务器收到的文件大小与本地文件不符，上传失败");
inline const QString kBadFileName = QStringLiteral("文件名无效：");
inline const QString kCannotOpen = QStringLiteral("无法打开文件：");
inline const QString kCannotWrite = QStringLiteral("无法写入文件：");
// A file of someone else's (or a link, a folder, a fifo) stands where the transfer writes and
// cannot be taken away.
inline const QString kNotOwnFile = QStringLiteral("文件不属于当前用户，无法使用：");
inline const QString kCannotRead = QStringLiteral("无法读取文件：");
inline const QString kStopped = QStringLiteral("传输已取消");

}  // namespace TransText
