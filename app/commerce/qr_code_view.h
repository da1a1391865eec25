#pragma once
// A text drawn as a QR code (error correction M, 8-bit, version chosen by
// size), or the error state when the text cannot be encoded: "" and texts
// over 2,331 bytes of UTF-8. Square modules of a whole number of device
// pixels, centred inside a quiet zone, so the code stays crisp at any
// device-pixel ratio.
//
//   auto* qr = new QrCodeView(card);
//   qr->setDrawnSize(200);
//   qr->setQuietZone(10);
//   qr->setColors(Qt::black, Qt::white);
//   qr->setText(paymentUrl);   // encoded once per distinct text

#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

namespace corvanta::commerce {

// The modules of an encoded text, row by row; true is dark.
struct QrMatrix {
    int size = 0;  // modules per side
    std::vector<bool> dark;

    bool at(int x, int y) const { return dark[static_cast<std::size_t>(y) * size + x]; }
};

// The QR code of text's UTF-8 bytes, or none when it cannot be encoded.
std::optional<QrMatrix> encodeQrCode(const QString& text);

// The blank border the payment and invite codes keep inside their square.
inline constexpr int qrQuietZone = 10;

class QrCodeView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrCodeView)

public:
    explicit QrCodeView(QWidget* parent = nullptr);

    // Encodes text unless it is the text shown already.
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // True when the text could not be encoded and the error state shows.
    bool hasError() const { return !matrix_; }
    const std::optional<QrMatrix>& matrix() const { return matrix_; }

    // The side of the square the view draws, in logical pixels (200 at
    // first); the view takes that fixed size.
    void setDrawnSize(int size);
    int drawnSize() const { return drawnSize_; }
    // The blank border inside the square (10 at first).
    void setQuietZone(int padding);
    int quietZone() const { return quietZone_; }
    // Modules and background; black on white at first.
    void setColors(const QColor& foreground, const QColor& background);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintCode(QPainter& painter);
    void paintError(QPainter& painter);

    QString text_;
    bool encoded_ = false;
    std::optional<QrMatrix> matrix_;
    QImage modules_;  // one pixel per module in the current colours
    int drawnSize_ = 200;
    int quietZone_ = qrQuietZone;
    QColor foreground_ {Qt::black};
    QColor background_ {Qt::white};
};

}  // namespace corvanta::commerce
