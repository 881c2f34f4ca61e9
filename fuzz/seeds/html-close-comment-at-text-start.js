-->
console.log(1)
