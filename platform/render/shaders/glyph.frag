#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  // Letters from the distance field: the outline at 0.5, edges about one pixel soft. Output
  // is premultiplied.
  float d = texture(uTexture, vUv).r;
  float w = max(fwidth(d) * 0.75, 0.002);
  float a = vColor.a * smoothstep(0.5 - w, 0.5 + w, d);
  fragColor = vec4(vColor.rgb * a, a);
}
