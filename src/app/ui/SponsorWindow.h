#pragma once

#include <QWidget>

namespace vorlane {

class AppSession;

// The picture asking the user to support Vorlane: by telling other creators about it and by
// reporting the problems they meet. At the very first start it shows itself as a borderless
// splash that closes after three seconds; opened by the button 赞助 it is an ordinary window
// that stays until closed. It is drawn by the program and deletes itself when closed.
class SponsorWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSplashMs = 3000;
    static constexpr QSize kPictureSize{750, 250};

    // The first-open flag ("赞助我"/"首次打开") decides the form: the splash when it is
    // exactly "真", the bordered window otherwise.
    explicit SponsorWindow(AppSession& session, QWidget* parent = nullptr);

    // Creates the window and shows it without waiting for it.
    static SponsorWindow* Open(AppSession& session, QWidget* parent);

    bool isSplash() const { return splash_; }

    // Draws the picture into a painter's area of any size (the window scales it to fit).
    static void DrawPicture(QPainter& painter, const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FirstShown();

    AppSession& session_;
    bool splash_ = false;
    bool shown_ = false;
};

} // namespace vorlane
