// Display lists: calls recorded between glNewList and glEndList (the font's glyphs:
// primitives, colours, normals, texture coordinates, translations) and replayed by
// glCallLists through the list base, which glPushAttrib(GL_LIST_BIT) saves.
#include <GL/gl.h>

#include <cstring>
#include <map>
#include <vector>

#include "web/gl/gl_state.h"

namespace fixedgl {

bool compiling = false;

namespace {

struct ListOp {
    Op op;
    GLfloat v[4];
};

std::map<GLuint, std::vector<ListOp>> lists;
GLuint nextListName = 1;
GLuint listBase = 0;
std::vector<ListOp>* compilingInto = nullptr;
std::vector<GLuint> attribStack;  // the list base saved by glPushAttrib(GL_LIST_BIT)

void callList(GLuint name) {
    auto found = lists.find(name);
    if (found == lists.end()) return;
    for (const ListOp& o : found->second) {
        switch (o.op) {
            case Op::begin: beginPrimitive((GLenum)o.v[0]); break;
            case Op::end: endPrimitive(); break;
            case Op::vertex: vertex(o.v[0], o.v[1], o.v[2]); break;
            case Op::colour: std::memcpy(currentColour, o.v, sizeof currentColour); break;
            case Op::normal: std::memcpy(currentNormal, o.v, sizeof currentNormal); break;
            case Op::texCoord: std::memcpy(currentTexCoord, o.v, sizeof currentTexCoord); break;
            case Op::translate: translate(o.v[0], o.v[1], o.v[2]); break;
        }
    }
}

}  // namespace

void record(Op op, GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
    compilingInto->push_back({op, {a, b, c, d}});
}

}  // namespace fixedgl

using namespace fixedgl;

extern "C" {

GLuint glGenLists(GLsizei range) {
    if (range <= 0) return 0;
    GLuint first = nextListName;
    nextListName += (GLuint)range;
    return first;
}

void glNewList(GLuint list, GLenum) {
    compiling = true;
    compilingInto = &lists[list];
    compilingInto->clear();
}

void glEndList() {
    compiling = false;
    compilingInto = nullptr;
}

void glDeleteLists(GLuint list, GLsizei range) {
    for (GLsizei k = 0; k < range; k++) lists.erase(list + (GLuint)k);
}

void glListBase(GLuint base) {
    listBase = base;
}

void glCallLists(GLsizei n, GLenum type, const GLvoid* names) {
    for (GLsizei k = 0; k < n; k++) {
        int offset = type == GL_BYTE ? (int)((const GLbyte*)names)[k]
                                     : (int)((const GLubyte*)names)[k];
        callList(listBase + (GLuint)offset);
    }
}

// Only GL_LIST_BIT is saved: the show pushes nothing else.
void glPushAttrib(GLbitfield) {
    attribStack.push_back(listBase);
}

void glPopAttrib() {
    if (attribStack.empty()) return;
    listBase = attribStack.back();
    attribStack.pop_back();
}

}  // extern "C"
