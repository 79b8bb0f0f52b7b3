#include "show/widths.h"

#include <GL/gl.h>

float widthScale = 1.0f;

// The linker sends the show's calls here (--wrap); at the factor 1 the sizes are the
// show's own.
extern "C" {
void __real_glPointSize(GLfloat size);
void __real_glLineWidth(GLfloat width);
void __wrap_glPointSize(GLfloat size) {
    __real_glPointSize(size * widthScale);
}
void __wrap_glLineWidth(GLfloat width) {
    __real_glLineWidth(width * widthScale);
}
}
