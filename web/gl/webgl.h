// WebGL 2 as Emscripten's library offers it under its second names (emscripten_gl*):
// the page's fixed-function layer defines the gl* names itself, for the show to call.
#pragma once

#include <GL/gl.h>

#ifndef GL_ARRAY_BUFFER
// One test guards these four names: if GL/gl.h already has GL_ARRAY_BUFFER, the other three must
// come from there too.
#define GL_ARRAY_BUFFER 0x8892
#define GL_ELEMENT_ARRAY_BUFFER 0x8893
#define GL_STREAM_DRAW 0x88E0
#define GL_STATIC_DRAW 0x88E4
#endif
#ifndef GL_FRAGMENT_SHADER
#define GL_FRAGMENT_SHADER 0x8B30
#define GL_VERTEX_SHADER 0x8B31
#define GL_COMPILE_STATUS 0x8B81
#define GL_LINK_STATUS 0x8B82
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_TEXTURE0
// Unit n is GL_TEXTURE0 + n, so unit 2 is 0x84C2.
#define GL_TEXTURE0 0x84C0
#endif

extern "C" {
// C linkage keeps these names unmangled, so they link to the library's own symbols.
void emscripten_glEnable(GLenum cap);
void emscripten_glDisable(GLenum cap);
void emscripten_glBlendFunc(GLenum s, GLenum d);
void emscripten_glDepthMask(GLboolean flag);
void emscripten_glDepthFunc(GLenum func);
void emscripten_glCullFace(GLenum mode);
void emscripten_glClear(GLbitfield mask);
void emscripten_glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void emscripten_glViewport(GLint x, GLint y, GLsizei w, GLsizei h);
void emscripten_glPixelStorei(GLenum pname, GLint param);
void emscripten_glGenTextures(GLsizei n, GLuint* textures);
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glActiveTexture(GLenum unit);
void emscripten_glTexParameteri(GLenum target, GLenum pname, GLint param);
// Null pixels allocate the level without filling it from memory. Rows are read at the unpack
// alignment, 4 by default: a row of 3 one-byte texels takes 4 bytes unless
// emscripten_glPixelStorei sets it to 1.
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei w,
                             GLsizei h, GLint border, GLenum format, GLenum type,
                             const void* pixels);
GLuint emscripten_glCreateShader(GLenum type);
// With null lengths each string must end in a zero byte.
void emscripten_glShaderSource(GLuint shader, GLsizei count, const char* const* strings,
                               const GLint* lengths);
void emscripten_glCompileShader(GLuint shader);
void emscripten_glGetShaderiv(GLuint shader, GLenum pname, GLint* params);
void emscripten_glGetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, char* log);
GLuint emscripten_glCreateProgram();
void emscripten_glAttachShader(GLuint program, GLuint shader);
// Takes effect at the next link, so it must come before emscripten_glLinkProgram.
void emscripten_glBindAttribLocation(GLuint program, GLuint index, const char* name);
void emscripten_glLinkProgram(GLuint program);
void emscripten_glGetProgramiv(GLuint program, GLenum pname, GLint* params);
void emscripten_glGetProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, char* log);
// Gives -1 for a name that is not an active uniform; the uniform setters silently ignore that
// location.
GLint emscripten_glGetUniformLocation(GLuint program, const char* name);
void emscripten_glUseProgram(GLuint program);
// Sets the program in use, as the other uniform setters do. A sampler takes the bare unit number:
// 1, not GL_TEXTURE0 + 1.
void emscripten_glUniform1i(GLint location, GLint v);
void emscripten_glUniform1f(GLint location, GLfloat v);
void emscripten_glUniform2f(GLint location, GLfloat x, GLfloat y);
void emscripten_glUniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z);
void emscripten_glUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
void emscripten_glUniform4fv(GLint location, GLsizei count, const GLfloat* v);
void emscripten_glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                   const GLfloat* v);
void emscripten_glGenBuffers(GLsizei n, GLuint* buffers);
// The element array binding belongs to the bound vertex array, the GL_ARRAY_BUFFER binding does
// not.
void emscripten_glBindBuffer(GLenum target, GLuint buffer);
void emscripten_glBufferData(GLenum target, long size, const void* data, GLenum usage);
void emscripten_glGenVertexArrays(GLsizei n, GLuint* arrays);
void emscripten_glBindVertexArray(GLuint array);
void emscripten_glEnableVertexAttribArray(GLuint index);
// Records the buffer bound to GL_ARRAY_BUFFER at this call; offset counts bytes into it.
void emscripten_glVertexAttribPointer(GLuint index, GLint size, GLenum type,
                                      GLboolean normalized, GLsizei stride, const void* offset);
void emscripten_glDrawArrays(GLenum mode, GLint first, GLsizei count);
// The offset is in bytes: with 16-bit indices, starting at index 6 means 12.
void emscripten_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* offset);
}
