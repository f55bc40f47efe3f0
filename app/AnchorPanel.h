// A panel whose children keep the designed distance from its right edge, or widen with it.
#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

class TAnchorPanel : public QFrame {
    Q_OBJECT
public:
    // Width of the window's client area the layout was designed for.
    static constexpr int DesignedWidth = 449;

    explicit TAnchorPanel(QWidget* parent = nullptr);
    // The child keeps its designed distance from the right edge.
    void AnchorRight(QWidget* child);
    // The child's right edge keeps its designed distance from the panel's right edge.
    void StretchWidth(QWidget* child);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TAnchor {
        QPointer<QWidget> Child;
        int RightGap;
        bool Stretch;
    };
    QList<TAnchor> FAnchors;
};
