/*
 * Builds of the library define FOLDKIT_LIBRARY and export the classes; every other user imports
 * them.
 */
#pragma once

#include <QtGlobal>

#if defined(FOLDKIT_LIBRARY)
#define FOLDKIT_EXPORT Q_DECL_EXPORT
#else
#define FOLDKIT_EXPORT Q_DECL_IMPORT
#endif
