#pragma once

#include <QObject>

class QWidget;

// Makes the library loadable as a plugin: a host that does not link it creates its
// controls by class name. The class names are in the plugin's metadata as well, so
// a host can refuse an unknown class without creating anything.
class FoldkitControlFactory : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Foldkit.ControlFactory/1.0" FILE "FoldkitControls.json")

public:
    // nullptr for a class the library does not have.
    Q_INVOKABLE QWidget* createControl(const QString& className, QWidget* parent);
};
