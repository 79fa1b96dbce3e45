#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  // Output is premultiplied; sprite textures are stored premultiplied already.
  fragColor = vec4(vColor.rgb * vColor.a, vColor.a) * texture(uTexture, vUv);
}
