/// <reference types="vite/client" />

// The application version, fixed when the interface is built.
declare const __APP_VERSION__: string;
