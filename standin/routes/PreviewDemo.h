#pragma once
// A plain JSON control path that the demo calls once its stand-in is up:
//   POST /__standin/previewdemo  {}  ->  {"folder": ID}
// gives the resources that task 1001's nodes name ("数轴演示.pdf" 5002, "课堂练习.docx" 5003) real
// files, and adds to the task a folder "课件预览" with one resource of every built-in viewer and a
// second Flash movie and video, so that the folder page previews each of them and shows its
// one-at-a-time rules. Tests keep the plain demo data; calling it twice changes nothing.
namespace httplib {
class Server;
}

namespace standin {

struct TContext;

void AddPreviewDemoControls(httplib::Server& server, TContext& ctx);

}  // namespace standin
