/*
 * The bag's virtual destructor is defined here, out of line, inside the library.
 */
#include "FoldkitPropertyBag.h"

FoldkitPropertyBag::~FoldkitPropertyBag() = default;
