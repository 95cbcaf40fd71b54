#pragma once
// The home page docked in the main window. Its lists and counters come with the home page's own
// work; the main window creates it, follows its size and asks it to refresh.
#include <QPointer>
#include <QWidget>

class TfrmFormHome : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmFormHome(QWidget* parent = nullptr);
  // Reloads the space use, the counters and the card lists.
  void RefreshHomePage();
  // Lays the cards out for the page's current size.
  void FormResize();
};
extern QPointer<TfrmFormHome> frmFormHome;
