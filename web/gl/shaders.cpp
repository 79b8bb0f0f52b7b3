// The GLSL programs: triangles (lighting, fog, the modulated texture), points and lines.
//
// Points and lines are drawn as Mesa's llvmpipe draws them when smoothing is on (the
// window the capture's stills compare with): each is a screen-aligned quad, built in the
// vertex shader from one instance per point or segment, whose coverage multiplies the
// fragment's alpha. A line of width w and length L is a quad of half-width w/2 + 1/2 (1
// for w <= 1), half a pixel longer at both ends (half-length hl = L/2 + 1/2), covered by
// sat(hw - |across|) sat(hl - |along|) min(1, L / hl): a segment shorter than a pixel
// fades with its length (the particles' tiny streaks), and one of no length is not
// drawn. A point of size s is a square of radius max(1, s/2) covering a disc whose edge
// ramps over its outer (1 - 1/r)^2 of squared radius.
#include <GL/gl.h>

#include <cstdio>

#include "web/gl/gl_state.h"
#include "web/gl/webgl.h"

namespace fixedgl {

Program triProgram, pointProgram, lineProgram;

namespace {

const char* vertexHeader = R"(#version 300 es
precision highp float;
uniform mat4 uProjection;
uniform vec4 uViewport;
uniform float uSize;
uniform int uFog;
out vec4 vColour;
out float vFogDistance;
)";

const char* triVertex = R"(
layout(location = 0) in vec3 aEye;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aTex;
uniform int uLighting;
uniform vec4 uLightAmbient;   // light ambient x material ambient
uniform vec4 uLightDiffuse;   // light diffuse x material diffuse
uniform vec4 uLightPosition;  // eye space
uniform vec4 uSceneAmbient;   // model ambient x material ambient
out vec2 vTex;
void main() {
    gl_Position = uProjection * vec4(aEye, 1.0);
    vFogDistance = abs(aEye.z);
    vTex = aTex;
    if (uLighting != 0) {
        vec3 toLight = uLightPosition.w != 0.0 ? normalize(uLightPosition.xyz - aEye)
                                               : normalize(uLightPosition.xyz);
        float d = max(dot(aNormal, toLight), 0.0);
        vec3 c = uSceneAmbient.rgb + uLightAmbient.rgb + d * uLightDiffuse.rgb;
        vColour = vec4(clamp(c, 0.0, 1.0), clamp(uLightDiffuse.a, 0.0, 1.0));
    } else {
        vColour = aColour;
    }
}
)";

// One vertex per point, drawn as a point sprite of side 2 r (uSize is r): the same
// square of pixels as the rasteriser's quad, with the disc's coordinate from it.
const char* pointVertex = R"(
layout(location = 0) in vec3 aEye;
layout(location = 1) in vec4 aColour;
void main() {
    gl_Position = uProjection * vec4(aEye, 1.0);
    gl_PointSize = 2.0 * uSize;
    vColour = aColour;
    vFogDistance = abs(aEye.z);
}
)";

// Four vertices per segment, each with both ends and its corner (end: 0 or 1, side:
// +-1); the quad is built here.
const char* lineVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec3 aEyeA;
layout(location = 2) in vec4 aColourA;
layout(location = 3) in vec3 aEyeB;
layout(location = 4) in vec4 aColourB;
out vec4 vAcross;  // distance across, half-width, distance along, half-length (pixels)
flat out float vShort;  // min(1, L / hl): how much of its coverage a short segment keeps
void main() {
    vec4 a = uProjection * vec4(aEyeA, 1.0);
    vec4 b = uProjection * vec4(aEyeB, 1.0);
    vec4 ca = aColourA, cb = aColourB;
    float fa = abs(aEyeA.z), fb = abs(aEyeB.z);
    // Clipped to the near and far planes before widening, as the rasteriser clips.
    for (int plane = 0; plane < 2; plane++) {
        float da = plane == 0 ? a.z + a.w : a.w - a.z;
        float db = plane == 0 ? b.z + b.w : b.w - b.z;
        if (da < 0.0 && db < 0.0) {
            gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
            return;
        }
        if (da < 0.0) {
            float t = da / (da - db);
            a = mix(a, b, t); ca = mix(ca, cb, t); fa = mix(fa, fb, t);
        } else if (db < 0.0) {
            float t = db / (db - da);
            b = mix(b, a, t); cb = mix(cb, ca, t); fb = mix(fb, fa, t);
        }
    }
    vec2 wa = (a.xy / a.w * 0.5 + 0.5) * uViewport.zw;
    vec2 wb = (b.xy / b.w * 0.5 + 0.5) * uViewport.zw;
    vec2 d = wb - wa;
    float len = length(d);
    if (len == 0.0) {  // no direction: nothing is drawn
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec2 along = d / len;
    vec2 across = vec2(-along.y, along.x);
    float hw = uSize;
    float hl = 0.5 * len + 0.5;
    bool atB = aCorner.x > 0.5;
    vec4 e = atB ? b : a;
    vec2 window = (atB ? wb : wa) + (atB ? 0.5 : -0.5) * along + aCorner.y * hw * across;
    gl_Position = vec4((window / uViewport.zw * 2.0 - 1.0) * e.w, e.z, e.w);
    vColour = atB ? cb : ca;
    vFogDistance = atB ? fb : fa;
    vAcross = vec4(-aCorner.y * hw, hw, atB ? hl : -hl, hl);
    vShort = min(1.0, len / hl);
}
)";

const char* fragmentHeader = R"(#version 300 es
precision highp float;
in vec4 vColour;
in float vFogDistance;
uniform int uFog;
uniform vec2 uFogRange;  // start, end
uniform vec4 uFogColour;
out vec4 fragColour;
vec4 fogged(vec4 c) {
    if (uFog == 0) return c;
    float f = clamp((uFogRange.y - vFogDistance) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    return vec4(mix(uFogColour.rgb, c.rgb, f), c.a);
}
)";

const char* triFragment = R"(
in vec2 vTex;
uniform int uTexturing;
uniform sampler2D uSampler;
uniform vec4 uTexRemap;  // scale and offset into the padded texture
void main() {
    vec4 c = vColour;
    if (uTexturing != 0) {
        vec2 st = vTex;
        if (uTexRemap.x != 1.0) st.x = clamp(st.x, 0.0, 1.0);
        if (uTexRemap.y != 1.0) st.y = clamp(st.y, 0.0, 1.0);
        c *= texture(uSampler, st * uTexRemap.xy + uTexRemap.zw);
    }
    fragColour = fogged(c);
}
)";

const char* pointFragment = R"(
uniform float uSize;
uniform int uSmooth;
void main() {
    vec4 c = fogged(vColour);
    if (uSmooth != 0) {
        vec2 disc = gl_PointCoord * 2.0 - 1.0;
        float d = dot(disc, disc);
        if (d > 1.0) discard;
        float k = 1.0 / uSize;
        k = 1.0 - 2.0 * k + k * k;
        float coverage = d <= k ? (1.0 - d) / (1.0 - k) : 1.0;
        c.a *= coverage;
    }
    fragColour = c;
}
)";

const char* lineFragment = R"(
in vec4 vAcross;
flat in float vShort;
uniform int uSmooth;
void main() {
    vec4 c = fogged(vColour);
    if (uSmooth != 0) {
        vec2 t = clamp(vAcross.yw - abs(vAcross.xz), 0.0, 1.0);
        c.a *= t.x * t.y * vShort;
    }
    fragColour = c;
}
)";

GLuint compile(GLenum type, const char* header, const char* body) {
    GLuint shader = emscripten_glCreateShader(type);
    const char* sources[2] = {header, body};
    emscripten_glShaderSource(shader, 2, sources, nullptr);
    emscripten_glCompileShader(shader);
    GLint ok = 0;
    emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::printf("velmorashine: a shader did not compile: %s\n", log);
    }
    return shader;
}

bool link(Program& p, const char* vertexBody, const char* fragmentBody) {
    p.program = emscripten_glCreateProgram();
    emscripten_glAttachShader(p.program, compile(GL_VERTEX_SHADER, vertexHeader, vertexBody));
    emscripten_glAttachShader(p.program,
                              compile(GL_FRAGMENT_SHADER, fragmentHeader, fragmentBody));
    emscripten_glLinkProgram(p.program);
    GLint ok = 0;
    emscripten_glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        emscripten_glGetProgramInfoLog(p.program, sizeof log, nullptr, log);
        std::printf("velmorashine: a shader program did not link: %s\n", log);
        return false;
    }
    auto at = [&](const char* name) { return emscripten_glGetUniformLocation(p.program, name); };
    p.projection = at("uProjection");
    p.viewport = at("uViewport");
    p.size = at("uSize");
    p.fog = at("uFog");
    p.fogRange = at("uFogRange");
    p.fogColour = at("uFogColour");
    p.lighting = at("uLighting");
    p.lightAmbient = at("uLightAmbient");
    p.lightDiffuse = at("uLightDiffuse");
    p.lightPosition = at("uLightPosition");
    p.sceneAmbient = at("uSceneAmbient");
    p.texturing = at("uTexturing");
    p.sampler = at("uSampler");
    p.texRemap = at("uTexRemap");
    p.smooth = at("uSmooth");
    return true;
}

}  // namespace

bool buildPrograms() {
    return link(triProgram, triVertex, triFragment) &&
           link(pointProgram, pointVertex, pointFragment) &&
           link(lineProgram, lineVertex, lineFragment);
}

}  // namespace fixedgl
