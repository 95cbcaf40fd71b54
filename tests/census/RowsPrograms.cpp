// The suite's other programs, each started from the desktop as its program block starts it.
#include <QDialog>
#include <memory>

#include "CensusRows.h"
#include "TestEnv.h"
#include "Unit3Unicode.h"
#include "UnitFunctionsUi.h"
#include "UnitMain.h"
#include "uFormInfo.h"
#include "uProgramTitle.h"

// A row names only what it needs; the rest keeps the row type's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace census {

TGroups ProgramRows(const TRun&) {
  TGroups groups;

  // Tessaly, started without a package.
  struct TPlayer {
    QPointer<tessaly::TfrmTeaching> window;
    bool ended = false;
  };
  auto player = std::make_shared<TPlayer>();
  groups << TRowGroup{
      .rows = {{.window = QStringLiteral("离线授课工具"),
                .opener = QStringLiteral("桌面 Tessaly"),
                .caption = QStringLiteral("离线授课工具"),
                .open =
                    [player] {
                      SetProgramTitle(tessaly::kPlayerCaption);
                      SetErrorBoxCaption(tessaly::kErrorCaption);
                      player->window = new tessaly::TfrmTeaching(QStringList());
                      QObject::connect(player->window, &QDialog::finished,
                                       [player] { player->ended = true; });
                      player->window->show();
                    },
                .find = [player]() -> QWidget* { return player->window.data(); },
                .escape = TEscape::Stays,
                .end = [player](QWidget*) { delete player->window.data(); }}},
      .alive = [player] { return !player->ended; },
      .after =
          [player] {
            delete player->window.data();
            SetErrorBoxCaption(kMsgCaption);
          },
  };

  // Quillon, started with the name of a document that does not exist yet: a new, untitled one.
  auto quillon = std::make_shared<std::unique_ptr<TQuillonProgram>>();
  const QString document = qovtest::EnvRoot() + QStringLiteral("/新文档.rvf");
  groups << TRowGroup{
      .rows = {{.window = QStringLiteral("Rvf文档编辑器"),
                .opener = QStringLiteral("桌面 新文档.rvf"),
                .caption = QStringLiteral("未命名.rvf - Rvf文档编辑器"),
                .open =
                    [quillon, document] {
                      *quillon = StartQuillon({QStringLiteral("Quillon"), document});
                    },
                .find = [quillon]() -> QWidget* { return *quillon ? (*quillon)->Window.get() : nullptr; },
                .typedInto = "RichViewEdit1",
                .escape = TEscape::Stays,
                // Closed without its save question: the census wrote nothing worth keeping.
                .end = [quillon](QWidget*) { quillon->reset(); }}},
      .alive = [quillon] { return *quillon != nullptr; },
      .after = [quillon] { quillon->reset(); },
  };

  // Vardel's start window, as the launcher shows it while it picks its servers.
  auto start = std::make_shared<QPointer<vardel::TFormInfo>>();
  groups << TRowGroup{
      .rows = {{.window = QStringLiteral("启动窗口"),
                .opener = QStringLiteral("桌面 Vardel"),
                .caption = QStringLiteral("在线Orvanta"),
                .open =
                    [start] {
                      SetProgramTitle(QStringLiteral("在线Orvanta"));
                      *start = new vardel::TFormInfo(qovtest::BinDir() + QLatin1Char('/'),
                                                     QStringLiteral("在线Orvanta"));
                      (*start)->setAttribute(Qt::WA_DeleteOnClose);
                      (*start)->show();
                    },
                .find = [start]() -> QWidget* { return start->data(); },
                .escape = TEscape::Stays,
                .end = [start](QWidget*) { delete start->data(); }}},
      .alive = [start] { return !start->isNull(); },
      .after = [start] { delete start->data(); },
  };
  return groups;
}

}  // namespace census
