// The general-purpose integer every control of the window carries (panel heights, entry numbers).
#pragma once

#include <QObject>
#include <QVariant>

inline void SetTag(QObject* object, int tag)
{
    object->setProperty("Tag", tag);
}
inline int Tag(const QObject* object)
{
    return object->property("Tag").toInt();
}
