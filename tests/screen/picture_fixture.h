#pragma once
// Pictures made in code for the import's tests and benchmarks: smooth ones
// (gradients, a colour wheel, soft noise), hard ones (fine noise, sharp
// edges) and a small ray-traced scene that stands in for a photo.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "screen/picture.h"
#include "screen/screen_data.h"

namespace tessel::testing {

using TPixelShader = std::function<RGB(double u, double v)>;  // u, v in [0, 1)

inline uint8_t Level(double v) { return uint8_t(std::clamp(int(std::lround(v * 255)), 0, 255)); }

inline TPicture ShadePicture(int width, int height, const TPixelShader& shade) {
  TPicture p{width, height, std::vector<uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const RGB c = shade((x + 0.5) / width, (y + 0.5) / height);
      uint8_t* q = &p.Rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
      q[0] = c.R, q[1] = c.G, q[2] = c.B;
    }
  return p;
}

// Black to white left to right, and a hue sweep top to bottom of a second band.
inline TPicture Gradients(int width, int height) {
  return ShadePicture(width, height, [](double u, double v) {
    if (v < 0.5) return RGB{Level(u), Level(u), Level(u)};
    return RGB{Level(u), Level(0.5 * (1 - u)), Level(1 - u)};
  });
}

inline RGB HueColour(double hue, double saturation, double value) {
  const double h = std::fmod(hue, 1.0) * 6;
  const double c = value * saturation, x = c * (1 - std::abs(std::fmod(h, 2.0) - 1)), m = value - c;
  double r = 0, g = 0, b = 0;
  if (h < 1) r = c, g = x;
  else if (h < 2) r = x, g = c;
  else if (h < 3) g = c, b = x;
  else if (h < 4) g = x, b = c;
  else if (h < 5) r = x, b = c;
  else r = c, b = x;
  return {Level(r + m), Level(g + m), Level(b + m)};
}

inline TPicture ColourWheel(int width, int height) {
  return ShadePicture(width, height, [](double u, double v) {
    const double dx = (u - 0.5) * 4 / 3, dy = v - 0.5;
    const double radius = std::sqrt(dx * dx + dy * dy) * 2;
    if (radius > 1) return RGB{40, 40, 40};
    return HueColour(std::atan2(dy, dx) / (2 * M_PI) + 0.5, radius, 1.0);
  });
}

// Value noise: random levels on a grid of `cell` pixels, blended smoothly.
inline TPicture Noise(int width, int height, int cell, unsigned seed) {
  std::mt19937 random(seed);
  const int gw = width / cell + 2, gh = height / cell + 2;
  std::vector<RGB> grid(std::size_t(gw) * std::size_t(gh));
  std::uniform_int_distribution<int> level(0, 255);
  for (RGB& c : grid) c = {uint8_t(level(random)), uint8_t(level(random)), uint8_t(level(random))};
  return ShadePicture(width, height, [&](double u, double v) {
    const double gx = u * width / cell, gy = v * height / cell;
    const int x0 = int(gx), y0 = int(gy);
    const double fx = gx - x0, fy = gy - y0;
    auto at = [&](int x, int y) { return grid[std::size_t(y) * std::size_t(gw) + std::size_t(x)]; };
    auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
      const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
      return uint8_t(std::lround((a * (1 - sx) + b * sx) * (1 - sy) + (c * (1 - sx) + d * sx) * sy));
    };
    const RGB a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return RGB{mix(a.R, b.R, c.R, d.R), mix(a.G, b.G, c.G, d.G), mix(a.B, b.B, c.B, d.B)};
  });
}

// Stripes, a checkerboard and a disc in saturated colours, with hard edges.
inline TPicture SharpEdges(int width, int height) {
  return ShadePicture(width, height, [](double u, double v) {
    if (v < 0.3) return int(u * 37) % 2 ? RGB{230, 30, 30} : RGB{250, 250, 250};
    if (v < 0.6) return (int(u * 23) + int(v * 17)) % 2 ? RGB{20, 20, 200} : RGB{240, 220, 20};
    const double dx = u - 0.5, dy = (v - 0.8) * 0.6;
    return dx * dx + dy * dy < 0.02 ? RGB{20, 200, 60} : RGB{10, 10, 10};
  });
}

// Two shaded spheres on a checkered floor under a sky gradient, lit by one
// light with a soft shadow: smooth shading, highlights and a horizon.
inline TPicture Scene(int width, int height) {
  struct TSphere {
    double X, Y, Z, R;
    double Colour[3];
  };
  const TSphere spheres[] = {{-0.7, 0.6, 4.0, 0.6, {0.9, 0.2, 0.15}}, {0.8, 0.45, 3.2, 0.45, {0.2, 0.5, 0.95}}};
  const double light[3] = {-0.5, 0.8, -0.4};
  const double ll = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
  auto hit = [&](const double o[3], const double d[3], double& t, int& index) {
    t = 1e9, index = -1;
    for (int i = 0; i < 2; ++i) {
      const TSphere& s = spheres[i];
      const double oc[3] = {o[0] - s.X, o[1] - s.Y, o[2] - s.Z};
      const double b = oc[0] * d[0] + oc[1] * d[1] + oc[2] * d[2];
      const double c = oc[0] * oc[0] + oc[1] * oc[1] + oc[2] * oc[2] - s.R * s.R;
      const double disc = b * b - c;
      if (disc < 0) continue;
      const double root = -b - std::sqrt(disc);
      if (root > 1e-4 && root < t) t = root, index = i;
    }
    if (d[1] < 0) {
      const double floorT = -o[1] / d[1];
      if (floorT > 1e-4 && floorT < t) t = floorT, index = 2;
    }
  };
  return ShadePicture(width, height, [&](double u, double v) {
    const double o[3] = {0, 0.8, 0};
    double d[3] = {(u - 0.5) * 1.6 * width / height / (4.0 / 3), (0.5 - v) * 1.2, 1.5};
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& x : d) x /= n;
    double t;
    int index;
    hit(o, d, t, index);
    if (index < 0) return RGB{Level(0.3 + 0.3 * v), Level(0.5 + 0.3 * v), Level(0.95)};
    const double p[3] = {o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]};
    double normal[3] = {0, 1, 0};
    double colour[3];
    if (index == 2) {
      const bool dark = (int(std::floor(p[0] * 2)) + int(std::floor(p[2] * 2))) % 2 != 0;
      for (double& c : colour) c = dark ? 0.15 : 0.85;
    } else {
      const TSphere& s = spheres[index];
      normal[0] = (p[0] - s.X) / s.R, normal[1] = (p[1] - s.Y) / s.R, normal[2] = (p[2] - s.Z) / s.R;
      for (int i = 0; i < 3; ++i) colour[i] = s.Colour[i];
    }
    double lambert = std::max(0.0, (normal[0] * light[0] + normal[1] * light[1] + normal[2] * light[2]) / ll);
    const double toLight[3] = {light[0] / ll, light[1] / ll, light[2] / ll};
    double st;
    int blocker;
    hit(p, toLight, st, blocker);
    if (blocker >= 0 && blocker < 2) lambert *= 0.3;
    const double shade = 0.15 + 0.85 * lambert;
    const double specular =
        index < 2 ? std::pow(std::max(0.0, normal[1] * 0.5 + normal[0] * -0.3 - normal[2] * 0.8), 40) : 0;
    return RGB{Level(colour[0] * shade + specular), Level(colour[1] * shade + specular),
               Level(colour[2] * shade + specular)};
  });
}

struct TNamedPicture {
  std::string Name;
  TPicture Picture;
  bool Smooth = false;  // dithering should beat plain cells on it
};

// The set the quality figures are measured on, each at `width` x `height`.
inline std::vector<TNamedPicture> QualityPictures(int width, int height) {
  return {{"gradients", Gradients(width, height), true},
          {"colour wheel", ColourWheel(width, height), true},
          {"noise 64", Noise(width, height, std::max(1, width / 4), 1), true},
          {"noise 16", Noise(width, height, std::max(1, width / 16), 2), false},
          {"noise 2", Noise(width, height, 2, 3), false},
          {"sharp edges", SharpEdges(width, height), false},
          {"scene", Scene(width, height), false}};
}

}  // namespace tessel::testing
