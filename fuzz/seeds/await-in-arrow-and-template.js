async function f() { return `${await /a/}` + `${1 in /[[]/}` }
f = async x => x + await /a  b/
await / 2 / h
