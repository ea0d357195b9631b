#pragma once

#include <QtDesigner/QExtensionFactory>

// Gives every file box on a form the task menu entry for its "File" page.
class FileBoxTaskMenuFactory : public QExtensionFactory {
    Q_OBJECT

public:
    explicit FileBoxTaskMenuFactory(QExtensionManager* parent = nullptr);

protected:
    QObject* createExtension(QObject* object, const QString& iid, QObject* parent) const override;
};
