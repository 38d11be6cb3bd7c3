// Builds the interface into dist/ as one script, one style sheet and the
// font files, the set the desktop program embeds and serves from memory.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig, type Plugin } from "vite";

const { version } = JSON.parse(readFileSync(new URL("./package.json", import.meta.url), "utf8")) as {
  version: string;
};

// "abc1234 · 2026-12-16T01:05": the sources' short revision and the build's
// time to the minute (UTC); a build outside a checkout says "0000000".
function buildIdentifier(): string {
  if (process.env.VELMOR_BUILD_ID) return process.env.VELMOR_BUILD_ID;
  let revision = "0000000";
  try {
    revision = execFileSync("git", ["rev-parse", "--short=7", "HEAD"], { encoding: "utf8" }).trim();
  } catch {
    // Not a checkout: the placeholder stays.
  }
  return `${revision} \u00b7 ${new Date().toISOString().slice(0, 16)}`;
}

// The vendor's support contacts are settings of the build, not of the sources.
const support = {
  email: process.env.VELMOR_SUPPORT_EMAIL ?? "support@velmor.app",
  phone: process.env.VELMOR_SUPPORT_PHONE ?? "+15550100",
  phoneShown: process.env.VELMOR_SUPPORT_PHONE_SHOWN ?? "+1 555 0100",
};

// The page lists its script, then its style sheet, then the root element,
// all in the body; the build would otherwise put both tags in the head.
function assetsBeforeRoot(): Plugin {
  return {
    name: "assets-before-root",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(html) {
        const scripts = html.match(/<script type="module"[^>]*><\/script>/g) ?? [];
        const sheets = html.match(/<link rel="stylesheet"[^>]*>/g) ?? [];
        let page = html;
        for (const tag of [...scripts, ...sheets]) page = page.replace(new RegExp(`\\s*${escapeRegExp(tag)}`), "");
        const moved = [...scripts, ...sheets].map((tag) => `    ${tag}\n`).join("");
        return page.replace(/(\s*)<div id="root"><\/div>/, `\n${moved}    <div id="root"></div>`);
      },
    },
  };
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss(), assetsBeforeRoot()],
  define: {
    __APP_VERSION__: JSON.stringify(version),
    __BUILD_ID__: JSON.stringify(buildIdentifier()),
    __SUPPORT__: JSON.stringify(support),
  },
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
    // Font files stay files: the browser fetches only the subsets the text needs.
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: { codeSplitting: false },
    },
  },
});
