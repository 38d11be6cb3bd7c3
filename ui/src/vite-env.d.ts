/// <reference types="vite/client" />

// The application version, fixed when the interface is built.
declare const __APP_VERSION__: string;

// "abc1234 · 2026-12-16T01:05", fixed when the interface is built.
declare const __BUILD_ID__: string;

// The vendor's support contacts, settings of the build.
declare const __SUPPORT__: { email: string; phone: string; phoneShown: string };
