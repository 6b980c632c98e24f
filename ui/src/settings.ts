// Build settings of the program that the page shows, set in cmake/settings.cmake.
declare const __KELO_SERVICE_ADDRESS__: string;

// The service's web site: scheme and host, no trailing slash.
export const serviceAddress: string = __KELO_SERVICE_ADDRESS__;
