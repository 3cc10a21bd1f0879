#include "platform/Window.h"

// On Windows the window calls are user32's and gdi32's own: nothing to
// implement here. The file keeps the two platform folders alike.
