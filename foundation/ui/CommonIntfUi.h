#pragma once
// The picture half of the file helpers: user pictures to and from Base64 text (the form the platform
// stores them in), the JPEG conversion they use, and fitting a hint into a label.
#include <QByteArray>
#include <QImage>
#include <QString>

class QLabel;
class QTabWidget;

// Rewrites a BMP, PNG, GIF or icon picture in place as a JPEG; a JPEG, a stream of 10 bytes or
// fewer and anything else stay as they are.
void ConvertImageStreamToJpeg(QByteArray& stream);

// Base64 (lines of 76 characters, CR LF) of a picture file's bytes: PNG stays PNG, every other
// picture kind that the magic numbers know is stored as JPEG. Empty for an unrecognised picture.
QString ImageToBase64(const QByteArray& picture);
// The same for a picture in memory, stored as PNG.
QString ImageToBase64(const QImage& image);

// The picture of a Base64 text; an empty text gives the built-in default picture. A null image for
// an unrecognised picture; a picture that does not decode also shows the box "头像格式错误".
QImage Base64ToImage(const QString& text);

// The built-in default user picture (106 x 106, RGBA) as PNG bytes.
QByteArray DefaultUserPicturePng();

// Rewrites the label's text from its tool tip, broken into the lines that fit the label, the last
// one ending in "..." when the tip is longer. Nothing happens without a tool tip.
void FitLabelHint(QLabel* label);

// Called by the preview tab pages when their page changes; it has nothing to do.
void PreviewPageChanged(QTabWidget* pages);
