#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform bool uAlphaOnly;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  // Output is premultiplied; sprite textures are stored premultiplied already.
  if (uAlphaOnly) {
    // Letters from the distance field: the outline at 0.5, edges about one pixel soft.
    float d = t.r;
    float w = max(fwidth(d) * 0.75, 0.002);
    float a = vColor.a * smoothstep(0.5 - w, 0.5 + w, d);
    fragColor = vec4(vColor.rgb * a, a);
  } else {
    fragColor = vec4(vColor.rgb * vColor.a, vColor.a) * t;
  }
}
