x = { async() { await /1/ / a/ }, get async() {}, async m() { await / a/ }, async *[k](a = 2) { await / a/ } }
class A { async
m() { await /1/ / a/ } static async() {} *async() {} x = async
n() {} class() {} function = 1; static { {} / a/; if (a) ; } }
f = async () => class { [await / a/]() {} static [await / a/] = [await /1/ / a/]; x
[await / a/] }
async function f() { x = { class: 1, y: { [await / a/]: 1 }, m(a = await /1/ / a/) {}, n: f(await / a/) } }
function* g() { x = { m(a = yield / 1) {}, *n() { yield / a/ } }; class B { [yield / a/]() {} } }
f = async async => await / a/, g = async of => { await / a/ }, h = async yield => (await / a/)
f = async () => () => {}
(await /1/ / a/)
f = async () => a ? () => {}
: await / a/
