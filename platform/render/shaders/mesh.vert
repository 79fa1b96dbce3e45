#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  // Non-uniform scales (flat blocks, long limbs) need the inverse transpose for normals.
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vColor = aColor;
  gl_Position = uViewProj * model * vec4(aPosition, 1.0);
}
