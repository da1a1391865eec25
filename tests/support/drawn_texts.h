#pragma once
// The texts a widget draws, recorded by a paint engine instead of pixels:
// one entry per laid-out line of text (icons' glyph runs carry no text and
// are left out).
//
//   EXPECT_THAT(test::drawnTexts(tabs), testing::Contains(u"Node B"_s));

#include <vector>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <QWidget>

namespace corvanta::test {

class TextRecordingEngine : public QPaintEngine {
public:
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override
    {
        if (!item.text().isEmpty())
            texts.push_back(item.text());
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<QString> texts;
};

class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    const std::vector<QString>& texts() const { return engine_.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    mutable TextRecordingEngine engine_;
};

// Every line of text widget and its children draw, in painting order.
inline std::vector<QString> drawnTexts(QWidget* widget)
{
    TextRecordingDevice device(widget->size());
    widget->render(&device);
    return device.texts();
}

}  // namespace corvanta::test
