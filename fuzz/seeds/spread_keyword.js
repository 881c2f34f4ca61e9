async function f() { g(...await / a  b/g, ... typeof / c/) }
x = [.../**/void / d  e/]
