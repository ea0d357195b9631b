#pragma once

#include "FoldkitExport.h"

#include <QString>
#include <QVariant>

// The container's store for a control's persistent properties. A value equal to
// its default is not stored, so reading it back gives the default again.
class FOLDKIT_EXPORT FoldkitPropertyBag {
public:
    virtual ~FoldkitPropertyBag();

    virtual QVariant ReadProperty(const QString& name, const QVariant& defaultValue) = 0;
    virtual void WriteProperty(const QString& name, const QVariant& value,
                               const QVariant& defaultValue) = 0;
};
