#include "platform/render/GlBackend.h"

#include <GLES3/gl3.h>

#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Log.h"
#include "platform/render/Font.h"
#include "platform/render/Sprite.h"

namespace mf {

namespace {

// [SECTION] shaders ---------------------------------------------------------------

// The mesh shaders come in two builds: the full one, and PLAIN for batches
// with no texture and no radial fill (most of them). PLAIN takes the face
// normal from the screen derivatives of the world position, so its meshes
// share each corner among the faces that meet there (a box has 8 vertices,
// not 24) and the vertex stage does no normal work: vertices are what a
// software driver, and a phone's vertex stage, pay for.
const char* kMeshVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 i_m0;
layout(location = 5) in vec4 i_m1;
layout(location = 6) in vec4 i_m2;
layout(location = 7) in vec4 i_m3;
layout(location = 8) in vec4 i_color;
layout(location = 9) in vec4 i_uv;
layout(location = 10) in vec4 i_params;
uniform mat4 u_viewProj;
uniform int u_outline;
// Outputs packed four to a slot: a software rasteriser sets up and copies
// every slot of every vertex.
#ifdef PLAIN
out vec4 v_world;       // world position
#else
out vec4 v_normalFill;  // normal, radial fill
out vec4 v_uvLocal;     // uv, the vertex's local x and z
#endif
out vec4 v_color;
// Normals by the cofactor matrix: the inverse transpose times the
// determinant, which the normalisations cancel (its sign is kept for mirrored
// objects). Much cheaper per vertex than inverse().
mat3 NormalMatrix(mat4 m) {
  mat3 a = mat3(m);
  mat3 nm = mat3(cross(a[1], a[2]), cross(a[2], a[0]), cross(a[0], a[1]));
  return dot(a[0], nm[0]) < 0.0 ? -nm : nm;
}
void main() {
  mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
  vec4 wp = m * vec4(a_pos, 1.0);
#ifndef PLAIN
  v_normalFill = vec4(NormalMatrix(m) * a_normal, i_params.x);
  v_uvLocal = vec4(a_uv * i_uv.zw + i_uv.xy, a_pos.x, a_pos.z);
#else
  // Outline hulls are untextured and whole: they always draw in this build.
  if (u_outline == 1) {
    // Push the hull out from the mesh centre, along the direction as the
    // object's transform carries it (smooth on flat-shaded meshes).
    vec3 dir = length(a_pos) > 1e-5 ? normalize(a_pos) : a_normal;
    wp.xyz += normalize(NormalMatrix(m) * dir) * i_params.y;
  }
  v_world = vec4(wp.xyz, 1.0);
#endif
  gl_Position = u_viewProj * wp;
  v_color = a_color * i_color;
}
)";

const char* kMeshFs = R"(
precision highp float;
#ifdef PLAIN
in vec4 v_world;
#else
in vec4 v_normalFill;
in vec4 v_uvLocal;
#endif
in vec4 v_color;
uniform sampler2D u_tex;
uniform int u_lit;
uniform vec3 u_lightDir;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform vec3 u_cameraPos;
out vec4 o_color;
void main() {
#ifdef PLAIN
  vec4 c = v_color;
  if (u_lit == 1) {
    // The face's normal: the plane through this pixel's neighbours, turned
    // to the camera, and away from it on the back of a double-sided face.
    vec3 n = cross(dFdx(v_world.xyz), dFdy(v_world.xyz));
    float len = length(n);
    n = len > 0.0 ? n / len : vec3(0.0, 1.0, 0.0);
    if (dot(n, u_cameraPos - v_world.xyz) < 0.0) n = -n;
    if (!gl_FrontFacing) n = -n;
    float d = max(dot(n, -u_lightDir), 0.0);
    c.rgb *= u_ambient + u_lightColor * d;
  }
#else
  float fill = v_normalFill.w;
  if (fill < 0.99999) {
    // Radial fill: from +z, clockwise seen from above.
    float a = atan(v_uvLocal.z, v_uvLocal.w);
    if (a < 0.0) a += 6.28318530718;
    if (a > fill * 6.28318530718) discard;
  }
  vec4 c = v_color * texture(u_tex, v_uvLocal.xy);
  if (u_lit == 1) {
    vec3 n = normalize(v_normalFill.xyz);
    float d = max(dot(n, -u_lightDir), 0.0);
    c.rgb *= u_ambient + u_lightColor * d;
  }
#endif
  o_color = c;
}
)";

const char* kDynVs = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_mode;
uniform mat4 u_viewProj;
out vec4 v_uvMode;  // uv, mode
out vec4 v_color;
void main() {
  gl_Position = u_viewProj * vec4(a_pos, 1.0);
  v_uvMode = vec4(a_uv, a_mode, 0.0);
  v_color = a_color;
}
)";

const char* kDynFs = R"(#version 300 es
precision highp float;
in vec4 v_uvMode;
in vec4 v_color;
uniform sampler2D u_tex;
uniform sampler2D u_font;
out vec4 o_color;
void main() {
  vec4 c;
  vec2 uv = v_uvMode.xy;
  if (v_uvMode.z > 0.5) {
    // Distance field: 0.5 on the outline; the edge is one screen pixel wide.
    float d = texture(u_font, uv).r;
    float w = max(fwidth(d) * 0.75, 1e-4);
    c = vec4(v_color.rgb, v_color.a * smoothstep(0.5 - w, 0.5 + w, d));
  } else {
    c = v_color * texture(u_tex, uv);
  }
  if (c.a <= 0.002) discard;
  o_color = c;
}
)";

GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::ErrorF("GL: shader does not compile: ", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::ErrorF("GL: shaders do not link: ", log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// A mesh program: the shared sources behind a version line and, for the
// plain build, its define.
GLuint LinkMesh(bool plain) {
  const std::string head = std::string("#version 300 es\n") + (plain ? "#define PLAIN\n" : "");
  return Link((head + kMeshVs).c_str(), (head + kMeshFs).c_str());
}

// The mesh with one vertex per distinct position and colour: the plain build
// needs neither the faces' normals nor uvs. The normal kept is the first
// face's (the outline hull's fallback direction at the mesh centre). Sorting
// into kept buffers: a mesh first drawn in play takes nothing from the heap.
void ShareCorners(const std::vector<Vertex>& in, const std::vector<uint32_t>& indices, std::vector<Vertex>& out,
                  std::vector<uint32_t>& outIndices, std::vector<uint32_t>& order, std::vector<uint32_t>& remap) {
  auto key = [&](uint32_t i) {
    const Vertex& v = in[i];
    return std::tie(v.position.x, v.position.y, v.position.z, v.color.r, v.color.g, v.color.b, v.color.a);
  };
  order.resize(in.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const auto ka = key(a), kb = key(b);
    return ka != kb ? ka < kb : a < b;
  });
  remap.resize(in.size());
  out.clear();
  for (size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || key(order[k]) != key(order[k - 1])) out.push_back(in[order[k]]);
    remap[order[k]] = static_cast<uint32_t>(out.size() - 1);
  }
  outIndices.resize(indices.size());
  for (size_t i = 0; i < indices.size(); ++i) outIndices[i] = remap[indices[i]];
}

// Blob shadows: a square lying in XZ (1 across, facing +y) with a soft disc
// painted in. Two triangles; a many-sided disc cost a triangle per side in the
// driver's setup, for a falloff the texture draws smoother.
std::shared_ptr<Mesh> ShadowQuad() {
  auto m = std::make_shared<Mesh>();
  m->name = "shadow quad";
  const Vector3 up{0, 1, 0};
  const Color white = Color::White();
  m->vertices = {{{-0.5f, 0, -0.5f}, up, white, {0, 0}},
                 {{-0.5f, 0, 0.5f}, up, white, {0, 1}},
                 {{0.5f, 0, 0.5f}, up, white, {1, 1}},
                 {{0.5f, 0, -0.5f}, up, white, {1, 0}}};
  m->indices = {0, 1, 2, 0, 2, 3};  // clockwise seen from above
  m->RecalculateBounds();
  return m;
}

// The blob's opacity by distance from the centre (0 to 1 at the rim): full in
// the middle, 0.8 at 0.6 of the radius, nothing at the rim.
std::shared_ptr<Texture> ShadowBlob() {
  const int n = 64;
  auto t = std::make_shared<Texture>("shadow blob", n, n);
  t->repeat = false;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float a = r < 0.6f ? 1 - 0.2f * r / 0.6f : std::max(0.f, 0.8f * (1 - (r - 0.6f) / 0.4f));
      t->SetPixel(x, y, {1, 1, 1, a});
    }
  return t;
}

}  // namespace

// [SECTION] state ---------------------------------------------------------------------

struct GlBackend::Impl {
  // [0] full, [1] plain (no texture, no radial fill).
  GLuint meshPrograms[2] = {0, 0};
  GLuint dynProgram = 0;
  struct MeshUniforms {
    GLint viewProj, outline, tex, lit, lightDir, lightColor, ambient, cameraPos;
  } mus[2]{};
  int currentMesh = -1;  // the mesh program in use, -1: another or unknown
  struct {
    GLint viewProj, tex, font;
  } du{};
  GLuint instanceVbo = 0, dynVao = 0, dynVbo = 0, dynIbo = 0;
  // The frame's instance upload, kept between frames.
  std::vector<InstanceData> allInstances;
  std::vector<size_t> instanceBase, shadowBase;
  std::vector<MeshBatch> shadowBatch;
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t version = 0;
    GLsizei count = 0;
  };
  // By mesh id: [0] as the mesh is, [1] its corners shared (for the plain
  // build). Ids are small and dense; a vector needs no node per mesh.
  std::vector<GpuMesh> meshes[2];
  std::vector<Vertex> sharedVertices;
  std::vector<uint32_t> sharedIndices, shareOrder, shareRemap;
  struct GpuTexture {
    GLuint id = 0;
    uint64_t version = 0;
  };
  std::vector<GpuTexture> textures;  // by texture id, as the meshes
  std::vector<uint8_t> flipScratch;
  std::shared_ptr<Mesh> shadowQuad = ShadowQuad();
  std::shared_ptr<Texture> shadowBlob = ShadowBlob();
  GLsync lastFrame = nullptr;  // set as the last frame began: the frames before it
  std::shared_ptr<Texture> white = TextureLibrary::White();

  GpuMesh& MeshFor(const Mesh& m, bool shared) {
    std::vector<GpuMesh>& all = meshes[shared];
    if (m.Id() >= all.size()) all.resize(std::max<size_t>({m.Id() + 1, 2 * all.size(), 1024}));
    GpuMesh& g = all[m.Id()];
    if (g.vao && g.version == m.Version()) return g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    const std::vector<Vertex>* vertices = &m.vertices;
    const std::vector<uint32_t>* indices = &m.indices;
    if (shared) {
      ShareCorners(m.vertices, m.indices, sharedVertices, sharedIndices, shareOrder, shareRemap);
      vertices = &sharedVertices;
      indices = &sharedIndices;
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices->size() * sizeof(Vertex)), vertices->data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices->size() * sizeof(uint32_t)), indices->data(),
                 GL_STATIC_DRAW);
    auto attr = [](GLuint loc, GLint n, size_t offset) {
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
    };
    attr(0, 3, offsetof(Vertex, position));
    attr(1, 3, offsetof(Vertex, normal));
    attr(2, 4, offsetof(Vertex, color));
    attr(3, 2, offsetof(Vertex, uv));
    for (GLuint loc = 4; loc <= 10; ++loc) {
      glEnableVertexAttribArray(loc);
      glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    g.version = m.Version();
    g.count = GLsizei(indices->size());
    return g;
  }

  GLuint TextureFor(const Texture* t) {
    if (!t) t = white.get();
    if (t->Id() >= textures.size()) textures.resize(std::max<size_t>({t->Id() + 1, 2 * textures.size(), 256}));
    GpuTexture& g = textures[t->Id()];
    if (g.id && g.version == t->Version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows are stored top-down; GL wants the bottom row first, so flip on upload.
    const int w = t->width(), h = t->height(), bpp = t->singleChannel ? 1 : 4;
    std::vector<uint8_t>& flipped = flipScratch;  // kept: the font atlas is uploaded again as glyphs are added
    flipped.resize(size_t(w) * h * bpp);
    for (int y = 0; y < h; ++y)
      std::copy_n(&t->Pixels()[size_t(h - 1 - y) * w * bpp], size_t(w) * bpp, &flipped[size_t(y) * w * bpp]);
    if (t->singleChannel) glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, flipped.data());
    else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    GLint filter = t->filter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    g.version = t->Version();
    return g.id;
  }

  void SetBlend(BlendMode b) {
    switch (b) {
      case BlendMode::Opaque:
        glDisable(GL_BLEND);
        break;
      case BlendMode::Transparent:
        glEnable(GL_BLEND);
        // Keep destination alpha at 1 so screenshots stay opaque.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        break;
      case BlendMode::Additive:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
  }

  void UseMesh(int k) {
    if (currentMesh == k) return;
    glUseProgram(meshPrograms[k]);
    currentMesh = k;
  }
  // Untextured, and every instance filled whole.
  bool Plain(const MeshBatch& b, size_t instanceBase) const {
    if (b.texture && b.texture != white.get()) return false;
    const InstanceData* in = allInstances.data() + instanceBase + b.firstInstance;
    for (uint32_t i = 0; i < b.instanceCount; ++i)
      if (in[i].params.x < 0.99999f) return false;
    return true;
  }
  // Both mesh programs take a uniform that holds for a run of batches.
  void SetMeshUniform(int MeshUniforms::*which, int value) {
    for (int k = 0; k < 2; ++k) {
      UseMesh(k);
      glUniform1i(mus[k].*which, value);
    }
  }

  void DrawMeshBatches(const std::vector<MeshBatch>& batches, size_t instanceBase, bool outline) {
    for (const MeshBatch& b : batches) {
      if (!b.mesh || !b.instanceCount) continue;
      const bool plain = Plain(b, instanceBase);
      GpuMesh& g = MeshFor(*b.mesh, plain);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      const size_t base = (instanceBase + b.firstInstance) * sizeof(InstanceData);
      for (GLuint k = 0; k < 4; ++k)
        glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, model) + k * sizeof(Vector4)));
      glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                            reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
      glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                            reinterpret_cast<void*>(base + offsetof(InstanceData, uvTransform)));
      glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                            reinterpret_cast<void*>(base + offsetof(InstanceData, params)));
      UseMesh(plain ? 1 : 0);
      if (!outline) {
        glUniform1i(mus[currentMesh].lit, b.shader == ShaderKind::Lit ? 1 : 0);
        SetBlend(b.blend);
        if (b.doubleSided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        glDepthMask(b.blend == BlendMode::Opaque ? GL_TRUE : GL_FALSE);
      }
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture));
      glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, GLsizei(b.instanceCount));
    }
  }

  void DrawDynamic(const DynGeometry& geo, const Matrix4x4& viewProj) {
    if (geo.indices.empty()) return;
    glUseProgram(dynProgram);
    currentMesh = -1;
    glUniformMatrix4fv(du.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(du.tex, 0);
    glUniform1i(du.font, 1);
    glActiveTexture(GL_TEXTURE1);
    Font* font = Font::Default();
    glBindTexture(GL_TEXTURE_2D, TextureFor(font ? font->Atlas().get() : white.get()));
    glBindVertexArray(dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(geo.vertices.size() * sizeof(DynVertex)), geo.vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(geo.indices.size() * sizeof(uint32_t)), geo.indices.data(),
                 GL_STREAM_DRAW);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    for (const DynBatch& b : geo.batches) {
      if (!b.indexCount) continue;
      SetBlend(b.blend == BlendMode::Opaque ? BlendMode::Transparent : b.blend);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture));
      glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(size_t(b.firstIndex) * sizeof(uint32_t)));
    }
    glBindVertexArray(0);
  }

  ~Impl() {
    for (auto& copies : meshes)
      for (GpuMesh& g : copies) {
        if (!g.vao) continue;
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
      }
    for (GpuTexture& t : textures)
      if (t.id) glDeleteTextures(1, &t.id);
    if (lastFrame) glDeleteSync(lastFrame);
    if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
    if (dynVbo) glDeleteBuffers(1, &dynVbo);
    if (dynIbo) glDeleteBuffers(1, &dynIbo);
    if (dynVao) glDeleteVertexArrays(1, &dynVao);
    for (GLuint p : meshPrograms)
      if (p) glDeleteProgram(p);
    if (dynProgram) glDeleteProgram(dynProgram);
  }
};

// [SECTION] backend ---------------------------------------------------------------------

GlBackend::GlBackend() : impl_(std::make_unique<Impl>()) {}
GlBackend::~GlBackend() = default;

namespace {

// Sanitizer builds: the GL driver keeps allocations for its lifetime and is
// unloaded at exit, after which the leak checker sees them as ours. Keeping
// every library loaded so far (the driver among them) to the end of the
// process leaves those allocations reachable.
void KeepDriverLoaded() {
#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)
  static bool done = false;
  if (done) return;
  done = true;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}

}  // namespace

std::unique_ptr<GlBackend> GlBackend::Create() {
  KeepDriverLoaded();
  std::unique_ptr<GlBackend> b(new GlBackend());
  if (!b->Init()) return nullptr;
  return b;
}

bool GlBackend::Init() {
  Impl& s = *impl_;
  for (int k = 0; k < 2; ++k) {
    const GLuint p = s.meshPrograms[k] = LinkMesh(k == 1);
    if (!p) return false;
    s.mus[k] = {glGetUniformLocation(p, "u_viewProj"), glGetUniformLocation(p, "u_outline"),
                glGetUniformLocation(p, "u_tex"),      glGetUniformLocation(p, "u_lit"),
                glGetUniformLocation(p, "u_lightDir"), glGetUniformLocation(p, "u_lightColor"),
                glGetUniformLocation(p, "u_ambient"),  glGetUniformLocation(p, "u_cameraPos")};
  }
  s.dynProgram = Link(kDynVs, kDynFs);
  if (!s.dynProgram) return false;
  s.du.viewProj = glGetUniformLocation(s.dynProgram, "u_viewProj");
  s.du.tex = glGetUniformLocation(s.dynProgram, "u_tex");
  s.du.font = glGetUniformLocation(s.dynProgram, "u_font");
  glGenBuffers(1, &s.instanceVbo);
  glGenVertexArrays(1, &s.dynVao);
  glGenBuffers(1, &s.dynVbo);
  glGenBuffers(1, &s.dynIbo);
  glBindVertexArray(s.dynVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.dynVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.dynIbo);
  auto attr = [](GLuint loc, GLint n, size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(DynVertex), reinterpret_cast<void*>(offset));
  };
  attr(0, 3, offsetof(DynVertex, position));
  attr(1, 2, offsetof(DynVertex, uv));
  attr(2, 4, offsetof(DynVertex, color));
  attr(3, 1, offsetof(DynVertex, mode));
  glBindVertexArray(0);
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    Log::ErrorF("GL: error 0x", std::hex, err, " while setting up the renderer");
    return false;
  }
  return true;
}

void GlBackend::Draw(const DrawList& list, int width, int height) {
  Impl& s = *impl_;
  // At most two frames in flight: frame N-2 is done before frame N is issued.
  // Without a swap that blocks (offscreen, or no vsync) a driver queues frame
  // after frame, each with its own command memory. The fence is set here, at
  // the start, rather than after the frame's commands: a software driver
  // flushes when a fence is set, and this way that flush finds an empty queue.
  if (s.lastFrame) {
    glClientWaitSync(s.lastFrame, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    glDeleteSync(s.lastFrame);
  }
  s.lastFrame = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);  // everything up to the last frame
  s.currentMesh = -1;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glFrontFace(GL_CW);  // meshes wind clockwise seen from outside (left-handed space)
  glCullFace(GL_BACK);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (list.passes.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // One upload of every pass's instances.
  // Room for what the passes have room for (the render system keeps it for
  // the level), and doubling past it: a reserve of exactly the frame's count
  // would grow again with each frame that draws one more.
  size_t totalInstances = 0, room = 0;
  for (auto& p : list.passes) {
    totalInstances += p.instances.size() + p.shadows.size();
    room += p.instances.capacity() + p.shadows.capacity();
  }
  std::vector<InstanceData>& all = s.allInstances;
  all.clear();
  if (all.capacity() < totalInstances) all.reserve(std::max({totalInstances, room, 2 * all.capacity()}));
  std::vector<size_t>& instanceBase = s.instanceBase;
  std::vector<size_t>& shadowBase = s.shadowBase;
  instanceBase.clear();
  shadowBase.clear();
  for (auto& p : list.passes) {
    instanceBase.push_back(all.size());
    all.insert(all.end(), p.instances.begin(), p.instances.end());
    shadowBase.push_back(all.size());
    all.insert(all.end(), p.shadows.begin(), p.shadows.end());
  }
  glBindBuffer(GL_ARRAY_BUFFER, s.instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(InstanceData)), all.data(), GL_STREAM_DRAW);

  for (size_t i = 0; i < list.passes.size(); ++i) {
    const CameraPass& p = list.passes[i];
    if (p.clear) {
      glClearColor(p.clearColor.r, p.clearColor.g, p.clearColor.b, 1);
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    const Matrix4x4 vp = p.projection * p.view;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const Vector3 ld = glm::normalize(p.lightDirection);
    for (int k = 0; k < 2; ++k) {
      const Impl::MeshUniforms& u = s.mus[k];
      s.UseMesh(k);
      glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
      glUniform1i(u.tex, 0);
      glUniform3f(u.lightDir, ld.x, ld.y, ld.z);
      glUniform3f(u.lightColor, p.lightColor.r, p.lightColor.g, p.lightColor.b);
      glUniform3f(u.ambient, p.ambient.r, p.ambient.g, p.ambient.b);
      glUniform3f(u.cameraPos, p.cameraPosition.x, p.cameraPosition.y, p.cameraPosition.z);
      glUniform1i(u.outline, 0);
    }
    s.DrawMeshBatches(p.opaque, instanceBase[i], false);

    if (!p.outlines.empty()) {
      s.SetMeshUniform(&Impl::MeshUniforms::outline, 1);
      s.SetMeshUniform(&Impl::MeshUniforms::lit, 0);
      s.SetBlend(BlendMode::Opaque);
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      glDepthMask(GL_TRUE);
      s.DrawMeshBatches(p.outlines, instanceBase[i], true);
      glCullFace(GL_BACK);
      s.SetMeshUniform(&Impl::MeshUniforms::outline, 0);
    }

    if (!p.shadows.empty()) {
      MeshBatch b;
      b.mesh = s.shadowQuad.get();
      b.texture = s.shadowBlob.get();
      b.shader = ShaderKind::Unlit;
      b.blend = BlendMode::Transparent;
      b.doubleSided = true;
      b.firstInstance = 0;
      b.instanceCount = uint32_t(p.shadows.size());
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -1);
      s.shadowBatch.assign(1, b);
      s.DrawMeshBatches(s.shadowBatch, shadowBase[i], false);
      glDisable(GL_POLYGON_OFFSET_FILL);
    }

    s.DrawMeshBatches(p.transparent, instanceBase[i], false);
    s.DrawDynamic(p.dynamic, vp);
    glBindVertexArray(0);
  }

  // Interface: screen pixels, origin bottom-left, no depth.
  if (!list.overlay.indices.empty()) {
    glDisable(GL_DEPTH_TEST);
    Matrix4x4 ortho = glm::ortho(0.f, float(width), 0.f, float(height), -1.f, 1.f);
    s.DrawDynamic(list.overlay, ortho);
    glEnable(GL_DEPTH_TEST);
  }
  glDepthMask(GL_TRUE);
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    static int reported = 0;
    if (reported++ < 5) Log::ErrorF("GL: error 0x", std::hex, err, " while drawing a frame");
  }
}

bool GlBackend::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> raw(size_t(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  if (glGetError() != GL_NO_ERROR) return false;
  rgba.resize(raw.size());
  const size_t row = size_t(width) * 4;
  for (int y = 0; y < height; ++y) std::copy_n(&raw[size_t(height - 1 - y) * row], row, &rgba[size_t(y) * row]);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the screen is opaque
  return true;
}

}  // namespace mf
