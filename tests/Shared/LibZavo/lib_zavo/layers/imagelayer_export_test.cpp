// The image layer's HTML5 object and picture files, and its SVG element
// (checked with xmllint and Python).
#include "imagelayertestsupport.h"
